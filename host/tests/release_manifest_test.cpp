/*
 * Checks read_manifest, which parses an update manifest's JSON text against the running version
 * 0.1.0 and the platform linux-x86_64. A reading carries either an error text or, when the
 * manifest's version is newer, that platform's release (version, optional notes, url, signature);
 * an equal or older version gives neither. The bad-manifest table pins each exact error text: not
 * JSON, not an object, missing or bad version, missing or bad platforms, bad notes, then a missing
 * or malformed release for this platform or a url that is not https.
 */
#include "update/release_manifest.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ondaro::update {
namespace {

// The value is dereferenced without a check, because "0.1.0" is known to parse.
const Version kRunning = *parse_version("0.1.0");
constexpr const char* kPlatform = "linux-x86_64";

// Every test reads against the same running version and platform.
ManifestReading read(const std::string& text) { return read_manifest(text, kRunning, kPlatform); }

TEST(ReleaseManifest, NewerReleaseForThisPlatformIsOffered) {
  // The release is taken only from the entry keyed by this platform; the other platform's entry is
  // ignored.
  auto reading = read(R"({"version": "0.2.0", "notes": "Faster start", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {"windows-x86_64": {"url": "https://e.example/a.msi", "signature": "w"},
                  "linux-x86_64": {"url": "https://e.example/ondaro", "signature": "c2ln"}}})");
  ASSERT_FALSE(reading.error) << *reading.error;
  ASSERT_TRUE(reading.newer);
  EXPECT_EQ(reading.newer->version, "0.2.0");
  EXPECT_EQ(reading.newer->notes, "Faster start");
  EXPECT_EQ(reading.newer->url, "https://e.example/ondaro");
  EXPECT_EQ(reading.newer->signature, "c2ln");

  // Notes are optional, and the upper-case "HTTPS" scheme is accepted, so the https check ignores
  // case.
  auto without_notes = read(R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "HTTPS://e/x", "signature": "s"}}})");
  ASSERT_TRUE(without_notes.newer);
  EXPECT_FALSE(without_notes.newer->notes);
}

TEST(ReleaseManifest, SameOrOlderVersionIsNoUpdateEvenWithoutThisPlatform) {
  // Under semantic versioning "0.1.0-rc.1" ranks below 0.1.0 and "+rebuild" build metadata ranks
  // equal, so none of these is newer. The platforms object is empty without any error, because
  // this platform's release is only looked up for a newer version.
  for (const char* version : {"0.1.0", "0.0.9", "0.1.0-rc.1", "0.1.0+rebuild"}) {
    auto reading = read(std::string(R"({"version": ")") + version + R"(", "platforms": {}})");
    EXPECT_FALSE(reading.error) << version << ": " << *reading.error;
    EXPECT_FALSE(reading.newer) << version;
  }
}

struct Bad {
  const char* manifest;
  const char* error;
};
void PrintTo(const Bad& b, std::ostream* os) { *os << b.manifest; }

class BadManifests : public ::testing::TestWithParam<Bad> {};

TEST_P(BadManifests, FailWithAClearText) {
  auto reading = read(GetParam().manifest);
  ASSERT_TRUE(reading.error);
  EXPECT_EQ(*reading.error, GetParam().error);
  EXPECT_FALSE(reading.newer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadManifests,
    ::testing::Values(
        Bad{"", "the update manifest is not valid JSON"},
        Bad{R"({"version": "0.2.0", )", "the update manifest is not valid JSON"},
        Bad{"<html>Not found</html>", "the update manifest is not valid JSON"},
        Bad{R"(["0.2.0"])", "the update manifest is not a JSON object"},
        Bad{R"({"platforms": {}})", R"(the update manifest lacks "version")"},
        Bad{R"({"version": 2, "platforms": {}})", R"(the update manifest has a "version" that is not text)"},
        Bad{R"({"version": "1.0", "platforms": {}})", R"(the update manifest's version "1.0" is not a semantic version)"},
        Bad{R"({"version": "v0.2.0", "platforms": {}})",
            R"(the update manifest's version "v0.2.0" is not a semantic version)"},
        Bad{R"({"version": "0.2.0"})", R"(the update manifest lacks "platforms")"},
        Bad{R"({"version": "0.0.1"})", R"(the update manifest lacks "platforms")"},
        Bad{R"({"version": "0.2.0", "platforms": []})", R"(the update manifest has a "platforms" that is not an object)"},
        Bad{R"({"version": "0.2.0", "notes": 7, "platforms": {}})", R"(the update manifest has a "notes" that is not text)"},
        Bad{R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "https://e/x", "signature": "s"}}})",
            "the update manifest has no release for linux-x86_64"},
        Bad{R"({"version": "0.2.0", "platforms": {"linux-x86_64": "https://e/x"}})",
            "the update manifest's release for linux-x86_64 is not an object"},
        Bad{R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"signature": "s"}}})",
            R"(the update manifest's release for linux-x86_64 lacks "url")"},
        Bad{R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://e/x"}}})",
            R"(the update manifest's release for linux-x86_64 lacks "signature")"},
        Bad{R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://e/x", "signature": null}}})",
            R"(the update manifest's release for linux-x86_64 has a "signature" that is not text)"},
        Bad{R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "http://e/x", "signature": "s"}}})",
            "the update manifest's release for linux-x86_64 is not at an https address"},
        Bad{R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://", "signature": "s"}}})",
            "the update manifest's release for linux-x86_64 is not at an https address"}));

}  // namespace
}  // namespace ondaro::update
