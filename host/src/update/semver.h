#pragma once
// Semantic versions (semver.org 2.0.0): parsing and precedence order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaro::update {

struct Version {
  // Numeric parts kept as digit text so any length compares correctly.
  std::string major, minor, patch;
  std::vector<std::string> pre_release;  // empty: a release version
  std::string build;                     // ignored for precedence
};

// Null when `text` is not a semantic version.
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` has lower, equal or higher precedence.
int compare_versions(const Version& a, const Version& b);

}  // namespace ondaro::update
