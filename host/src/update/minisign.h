#pragma once
// minisign signatures checked with libsodium: the public key, signatures of
// the prehashed ("ED", BLAKE2b-512 of the file) and legacy ("Ed") kinds, and
// the global signature that covers the trusted comment.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ondaro::update {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct ParsedKey {
  std::optional<PublicKey> key;
  std::string error;  // when there is no key
};

// `text` is the base64 of a whole public-key file, or the key line of one
// (the file's second line).
ParsedKey parse_public_key(std::string_view text);

// The signed file as a check reads it. Each reader calls `take` with the
// file's bytes and answers the system's error text when it cannot read them:
// `pieces` a piece at a time, in order, so that a large file is never held
// whole; `whole` all at once, for the legacy kind of signature, which signs
// the bytes themselves rather than their hash.
struct SignedFile {
  using Take = std::function<void(std::string_view bytes)>;
  using Reader = std::function<std::optional<std::string>(const Take& take)>;
  Reader pieces;
  Reader whole;
};

// Null when `signature` (the base64 of a signature file) is a valid
// signature of the file by `key`; otherwise why not.
std::optional<std::string> verify_signature(const PublicKey& key, std::string_view signature, const SignedFile& file);
std::optional<std::string> verify_signature(const PublicKey& key, std::string_view signature, std::string_view data);

}  // namespace ondaro::update
