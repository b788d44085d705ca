#pragma once
// minisign signatures checked with libsodium: the public key, signatures of
// the prehashed ("ED", BLAKE2b-512 of the file) and legacy ("Ed") kinds, and
// the global signature that covers the trusted comment.
#include <array>
#include <cstdint>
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

// Null when `signature` (the base64 of a signature file) is a valid
// signature of `data` by `key`; otherwise why not.
std::optional<std::string> verify_signature(const PublicKey& key, std::string_view signature, std::string_view data);

}  // namespace ondaro::update
