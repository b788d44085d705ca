/*
 * Exercises parse_public_key and verify_signature against the fixed minisign fixtures. Helpers
 * base64-encode the fixture text, because keys and signatures are handed over in that form, and
 * they splice single substrings to forge altered inputs. The key tests cover the whole key file,
 * its bare key line and malformed inputs. The verify tests cover both signature algorithms, CRLF
 * files, a streamed SignedFile whose reader must match the algorithm, and a table of alterations,
 * each tied to its exact error text.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <string>
#include <vector>

#include "minisign_fixtures.h"

namespace ondaro::update {
namespace {

using namespace ondaro::testing;

// Sizes the buffer with sodium_base64_encoded_len, which counts room for a NUL, and encodes in the
// original padded alphabet, the form the parsers are fed here.
std::string base64(std::string_view text) {
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Replaces only the first match, so a pattern such as "\nRWT" touches only the first line that
// follows a newline with that prefix. A pattern that is not found marks the current test failed.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Parses key A for the verify tests. If parsing fails, the test is marked failed and a
// default-constructed PublicKey is returned so the caller still runs.
PublicKey key_a() {
  auto parsed = parse_public_key(base64(kKeyA));
  EXPECT_TRUE(parsed.key) << parsed.error;
  return parsed.key.value_or(PublicKey{});
}

TEST(MinisignKey, ReadsTheKeyFileOrItsKeyLine) {
  auto whole = parse_public_key(base64(kKeyA));
  ASSERT_TRUE(whole.key) << whole.error;
  EXPECT_EQ(base64(kKeyA).size(), 152u);
  // The key id is written in the file's comment, most significant byte first.
  EXPECT_EQ(whole.key->key_id[0], 0xC2);
  // The printed id D0B7850D25B252C2 is therefore stored reversed: its last pair C2 lands at index
  // 0 and its first pair D0 at index 7.
  EXPECT_EQ(whole.key->key_id[7], 0xD0);

  std::string text = kKeyA;
  // Takes the 56 characters after the first newline, which is the bare key line with no comment.
  // It must give the same key and id as the whole file, so both input shapes are accepted.
  auto line = parse_public_key(text.substr(text.find('\n') + 1, 56));
  ASSERT_TRUE(line.key) << line.error;
  EXPECT_EQ(line.key->key, whole.key->key);
  EXPECT_EQ(line.key->key_id, whole.key->key_id);
}

TEST(MinisignKey, RejectsWhatIsNoKey) {
  std::string text = kKeyA;
  // Each input breaks at a different stage: it is empty, it is not base64, it is a comment with no
  // key line, it is the file cut by 10 characters, it is base64 of short unrelated text, or its
  // key line prefix RWT is changed to RXT.
  for (const std::string& bad : {std::string(), std::string("not base64!"), base64("untrusted comment: x\n"),
                                 base64(text.substr(0, text.size() - 10)), base64("hello"),
                                 base64(replaced(text, "\nRWT", "\nRXT"))}) {
    auto parsed = parse_public_key(bad);
    EXPECT_FALSE(parsed.key) << bad;
    // rfind at position 0 acts as a starts-with test, so only the shared prefix of the error is
    // pinned and not the detail after it.
    EXPECT_EQ(parsed.error.rfind("the update public key cannot be decoded: ", 0), 0u) << parsed.error;
  }
}

TEST(MinisignVerify, AcceptsPrehashedAndLegacySignatures) {
  const auto key = key_a();
  // An empty optional means the signature is valid, and a present one carries the reason. gtest
  // evaluates the streamed *why only when the expectation fails.
  for (const char* signature : {kPrehashedByA, kLegacyByA}) {
    auto why = verify_signature(key, base64(signature), kMessage);
    EXPECT_FALSE(why) << *why;
  }
  // Windows line ends in the signature file are read too.
  auto crlf = verify_signature(key, base64(replaced(replaced(kPrehashedByA, "key\n", "key\r\n"), "9.9\n", "9.9\r\n")),
                               kMessage);
  EXPECT_FALSE(crlf) << *crlf;
}

// A file read from disk: prehashed signatures read it a piece at a time (never
// whole), legacy ones all at once; a file that cannot be read is never valid.
TEST(MinisignVerify, ReadsTheSignedFileAsItsKindNeeds) {
  const auto key = key_a();
  const std::string message = kMessage;
  // Each row holds the signature, the read error the fake reader returns if any, the name of the
  // reader verify_signature must call, and the expected result.
  struct Row {
    std::string name;
    const char* signature;
    std::optional<std::string> read_error;
    std::string expected_reader;  // "pieces" or "whole"
    std::optional<std::string> error;
  };
  const Row table[] = {
      {"prehashed", kPrehashedByA, std::nullopt, "pieces", std::nullopt},
      {"legacy", kLegacyByA, std::nullopt, "whole", std::nullopt},
      {"prehashed, unreadable", kPrehashedByA, "cannot read: Input/output error", "pieces",
       "cannot read: Input/output error"},
      {"legacy, unreadable", kLegacyByA, "cannot read: Input/output error", "whole", "cannot read: Input/output error"},
  };
  for (const auto& row : table) {
    std::vector<std::string> used;
    // Builds a reader that logs its name, then returns the row's read error if there is one, or
    // else feeds the message to take in slices of piece bytes. With piece 3, the 27-byte message
    // arrives as nine slices.
    auto reader = [&](std::string name, std::size_t piece) {
      // name and piece are copied because the outer lambda's parameters end when it returns, while
      // row, used and message live in the loop body for the whole call.
      return [&, name, piece](const SignedFile::Take& take) -> std::optional<std::string> {
        used.push_back(name);
        if (row.read_error) return row.read_error;
        for (std::size_t at = 0; at < message.size(); at += piece) take(std::string_view(message).substr(at, piece));
        return std::nullopt;
      };
    };
    // The first reader hands out 3-byte slices and the second hands out the whole message in one
    // call, so the used log shows which one the signature's kind picked.
    auto why = verify_signature(key, base64(row.signature), SignedFile{reader("pieces", 3), reader("whole", message.size())});
    EXPECT_EQ(why, row.error) << row.name;
    // Exactly one entry means a single reader call. An unreadable file still goes through the
    // reader of its kind, and its error text comes back unchanged.
    EXPECT_EQ(used, std::vector<std::string>{row.expected_reader}) << row.name;
  }
}

// One alteration: the base64 signature as a manifest would carry it, the bytes checked against it,
// and the exact error expected.
struct Rejected {
  std::string name;
  std::string signature;  // base64 as in a manifest
  std::string data;
  std::string error;
};

TEST(MinisignVerify, RejectsEveryAlteration) {
  const auto key = key_a();
  const std::string message = kMessage;
  const std::string pre = kPrehashedByA;
  // A signature line whose algorithm says prehashed but was made over the
  // plain bytes, and the other way round.
  const std::string alg_swapped = replaced(kLegacyByA, "\nRWT", "\nRUT");
  const Rejected table[] = {
      {"altered file", base64(pre), "Ondaro 9.9.9 release bytez\n", "the signature does not match the file"},
      {"truncated file", base64(pre), message.substr(0, 10), "the signature does not match the file"},
      {"legacy altered file", base64(kLegacyByA), message + "x", "the signature does not match the file"},
      {"another key", base64(kPrehashedByB), message, "the signature was made with another key"},
      {"changed trusted comment", base64(replaced(pre, "ondaro 9.9.9", "ondaro 9.9.8")), message,
       "the signature of the trusted comment does not match"},
      {"algorithm swapped", base64(alg_swapped), message, "the signature does not match the file"},
      {"truncated signature", base64(pre).substr(0, 121), message, "the signature cannot be decoded: it is not base64 text"},
      {"signature file cut short", base64(pre.substr(0, pre.find("trusted comment:"))), message,
       "the signature cannot be decoded: it does not have the four lines of a signature file"},
      {"not base64", "????", message, "the signature cannot be decoded: it is not base64 text"},
      {"empty", "", message, "the signature cannot be decoded: it does not have the four lines of a signature file"},
      {"signature line shortened", base64(replaced(pre, "rcNqGjfiw8=", "rcNqGjf=")), message,
       "the signature cannot be decoded: the signature line is malformed"},
      {"unknown algorithm", base64(replaced(pre, "\nRUT", "\nRVT")), message,
       "the signature cannot be decoded: unknown signature algorithm"},
      {"no trusted comment", base64(replaced(pre, "\ntrusted comment: ", "\ncomment: ")), message,
       "the signature cannot be decoded: the trusted comment is missing"},
      {"no untrusted comment", base64(replaced(pre, "untrusted comment: ", "comment: ")), message,
       "the signature cannot be decoded: the untrusted comment is missing"},
      {"global signature altered", base64(replaced(pre, "\nRDVo", "\nRDVp")), message,
       "the signature of the trusted comment does not match"},
  };
  // ASSERT stops at a row that unexpectedly passes, because *why below needs a present value.
  for (const auto& row : table) {
    auto why = verify_signature(key, row.signature, row.data);
    ASSERT_TRUE(why) << row.name;
    EXPECT_EQ(*why, row.error) << row.name;
  }
}

}  // namespace
}  // namespace ondaro::update
