/*
 * Checks that parse_version accepts exactly the semantic version grammar and that compare_versions
 * orders parsed versions by precedence while ignoring build metadata. Each ordered pair is checked
 * in both directions.
 */
#include "update/semver.h"

#include <gtest/gtest.h>

namespace ondaro::update {
namespace {

TEST(Semver, AcceptsSemanticVersionsOnly) {
  // The accepted cases include a 20-digit major number, which is larger than any 64-bit unsigned
  // value, so parsing must not depend on a fixed-width integer.
  for (const char* good : {"0.1.0", "1.0.0", "10.20.30", "1.0.0-rc.1", "1.0.0-alpha-1.0", "1.0.0+build.007",
                           "1.0.0-0.3.7+sha.5114f85", "99999999999999999999.0.0"})
    EXPECT_TRUE(parse_version(good)) << good;
  // The refused cases cover missing or extra parts, leading zeros (including the prerelease "01"),
  // empty identifiers, characters outside the allowed set, surrounding spaces and a leading sign.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-rc..1",
                          "1.0.0-01", "1.0.0+", "1.0.0+a..b", "1.0.0-rc_1", " 1.0.0", "1.0.0 ", "-1.0.0", "1.a.0"})
    EXPECT_FALSE(parse_version(bad)) << '"' << bad << '"';
}

// A pair that the precedence test expects in strict order; the build metadata test reuses it for
// pairs that must compare equal.
struct Order {
  const char* lower;
  const char* higher;
};

// Numeric identifiers rank below alphanumeric ones ("99" < "a"), and "A" < "a" by byte order. The
// last pair sets 19 digits against 20 digits, so length must decide before the digits do.
TEST(Semver, OrdersByPrecedence) {
  // The chain from semver.org, plus numeric parts compared as numbers.
  const Order table[] = {
      {"1.0.0-alpha", "1.0.0-alpha.1"},      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},    {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},     {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},               {"0.1.0", "0.1.1"},
      {"0.1.9", "0.2.0"},                    {"0.9.0", "0.10.0"},
      {"0.1.0", "1.0.0-rc.1"},               {"9.0.0", "10.0.0"},
      {"1.0.0-2", "1.0.0-10"},               {"1.0.0-99", "1.0.0-a"},
      {"1.0.0-A", "1.0.0-a"},                {"9999999999999999999.0.0", "10000000000000000000.0.0"},
  };
  for (const auto& [lower, higher] : table) {
    auto a = parse_version(lower), b = parse_version(higher);
    ASSERT_TRUE(a && b) << lower << " " << higher;
    // Checking both directions catches a comparer that always returns the same sign or always
    // returns zero.
    EXPECT_LT(compare_versions(*a, *b), 0) << lower << " < " << higher;
    EXPECT_GT(compare_versions(*b, *a), 0) << higher << " > " << lower;
  }
}

// Every text here is expected to parse, because each result is dereferenced without a check.
TEST(Semver, BuildMetadataDoesNotCount) {
  for (const auto& [a, b] : {Order{"1.0.0+1", "1.0.0+2"}, Order{"1.0.0-rc.1+x", "1.0.0-rc.1"}, Order{"0.1.0", "0.1.0"}})
    EXPECT_EQ(compare_versions(*parse_version(a), *parse_version(b)), 0) << a << " = " << b;
}

}  // namespace
}  // namespace ondaro::update
