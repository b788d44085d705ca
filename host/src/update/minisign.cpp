/*
 * Checks minisign signatures with libsodium. A public key is decoded from base64, either a whole
 * key file or its key line, into an id and an Ed25519 key. A signature file is decoded into its
 * algorithm, key id, signature, trusted comment and global signature. verify_signature requires
 * the key ids to match, then verifies either a BLAKE2b hash fed piece by piece ("ED") or the whole
 * bytes ("Ed"), and finally checks the global signature.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ondaro::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// call_once runs sodium_init once across all threads; if the lambda throws, the flag stays unset,
// so a later call tries again.
void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  });
}

std::optional<std::string> decode_base64(std::string_view text) {
  // Decoded base64 is never longer than its text, so a buffer of the text's size is enough; it is
  // cut to the decoded length below.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // With no ignored characters, decoding stops at the first one that is not base64, such as a
  // trailing newline; comparing `end` with the text's end turns that early stop into a failure.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// "a\r\nb\n\n" gives {"a", "b"}: a '\r' before each newline is dropped, then trailing empty lines.
// The views point into `text`, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct SignatureFile {
  std::string algorithm;  // "Ed" or "ED"
  std::array<std::uint8_t, 8> key_id{};
  std::string signature;         // 64 bytes
  std::string trusted_comment;   // without its prefix
  std::string global_signature;  // 64 bytes
};

struct ParsedSignature {
  std::optional<SignatureFile> file;
  std::string error;
};

// The decoded file must be exactly four lines: untrusted comment, signature line, trusted comment,
// global signature line.
ParsedSignature parse_signature(std::string_view encoded) {
  auto fail = [](std::string why) { return ParsedSignature{std::nullopt, "the signature cannot be decoded: " + why}; };
  auto text = decode_base64(encoded);
  if (!text) return fail("it is not base64 text");
  auto lines = lines_of(*text);
  if (lines.size() != 4) return fail("it does not have the four lines of a signature file");
  if (lines[0].substr(0, kUntrusted.size()) != kUntrusted) return fail("the untrusted comment is missing");
  if (lines[2].substr(0, kTrusted.size()) != kTrusted) return fail("the trusted comment is missing");
  auto signature = decode_base64(lines[1]);
  // 2 algorithm bytes, an 8-byte key id and a 64-byte signature: 74 bytes in all.
  if (!signature || signature->size() != 2 + 8 + crypto_sign_BYTES) return fail("the signature line is malformed");
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return fail("the global signature line is malformed");

  SignatureFile file;
  file.algorithm = signature->substr(0, 2);
  if (file.algorithm != "Ed" && file.algorithm != "ED") return fail("unknown signature algorithm");
  // Offsets follow that layout: the key id at bytes 2 to 9, the signature from byte 10 on.
  std::memcpy(file.key_id.data(), signature->data() + 2, 8);
  file.signature = signature->substr(10);
  file.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  file.global_signature = std::move(*global);
  return {std::move(file), {}};
}

}  // namespace

ParsedKey parse_public_key(std::string_view text) {
  init_sodium();
  auto fail = [](std::string why) { return ParsedKey{std::nullopt, "the update public key cannot be decoded: " + why}; };
  auto decoded = decode_base64(text);
  if (!decoded) return fail("it is not base64 text");
  std::string key_bytes;
  // A decoded value that starts with the untrusted-comment prefix is a whole key file; anything
  // else is taken as the key line's bytes.
  if (decoded->substr(0, kUntrusted.size()) == kUntrusted) {
    // A whole key file: the key is the base64 text on its second line.
    auto lines = lines_of(*decoded);
    if (lines.size() != 2) return fail("it does not have the two lines of a key file");
    auto line = decode_base64(lines[1]);
    if (!line) return fail("the key line is not base64 text");
    key_bytes = std::move(*line);
  } else {
    key_bytes = std::move(*decoded);
  }
  // 2 + 8 + 32 = 42 bytes. Unlike signatures, keys accept only "Ed".
  if (key_bytes.size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES) return fail("the key has the wrong length");
  if (key_bytes.substr(0, 2) != "Ed") return fail("unknown key algorithm");
  PublicKey key;
  std::memcpy(key.key_id.data(), key_bytes.data() + 2, 8);
  std::memcpy(key.key.data(), key_bytes.data() + 10, 32);
  return {key, {}};
}

std::optional<std::string> verify_signature(const PublicKey& key, std::string_view signature, const SignedFile& data) {
  init_sodium();
  auto parsed = parse_signature(signature);
  if (!parsed.file) return parsed.error;
  const auto& file = *parsed.file;
  // Key ids are compared before any cryptography, so a signature by another key gets its own
  // message.
  if (file.key_id != key.key_id) return "the signature was made with another key";

  int verified = -1;
  if (file.algorithm == "ED") {
    crypto_generichash_state state;
    // Unkeyed BLAKE2b at its 64-byte maximum, fed as the reader hands out pieces, so the file is
    // never held whole.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    auto unread = data.pieces([&state](std::string_view piece) {
      crypto_generichash_update(&state, bytes(piece), piece.size());
    });
    // A reader's error text is the result, and nothing is verified.
    if (unread) return unread;
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, hash, sizeof hash);
    verified = crypto_sign_verify_detached(bytes(file.signature), hash, sizeof hash, key.key.data());
  } else {
    // `verified` is set only inside the callback, so a reader that never calls `take` leaves -1,
    // which reads as a mismatch.
    auto unread = data.whole([&](std::string_view whole) {
      verified = crypto_sign_verify_detached(bytes(file.signature), bytes(whole), whole.size(), key.key.data());
    });
    if (unread) return unread;
  }
  if (verified != 0) return "the signature does not match the file";

  // The trusted comment is signed together with the signature itself.
  const std::string covered = file.signature + file.trusted_comment;
  if (crypto_sign_verify_detached(bytes(file.global_signature), bytes(covered), covered.size(), key.key.data()) != 0)
    return "the signature of the trusted comment does not match";
  return std::nullopt;
}

std::optional<std::string> verify_signature(const PublicKey& key, std::string_view signature, std::string_view data) {
  // One reader serves as both `pieces` and `whole`: it hands over all of `data` in one call and
  // never fails.
  const SignedFile::Reader in_memory = [data](const SignedFile::Take& take) -> std::optional<std::string> {
    take(data);
    return std::nullopt;
  };
  return verify_signature(key, signature, SignedFile{in_memory, in_memory});
}

}  // namespace ondaro::update
