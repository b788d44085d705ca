/*
 * Parses semantic versions and orders them. Build metadata after '+' is cut off first, then
 * pre-release identifiers after '-', and the remaining core must be three numeric parts. The
 * numbers are kept as digit text. compare_versions orders by major, minor and patch, then by
 * pre-release identifiers; build metadata never affects the order.
 */
#include "update/semver.h"

#include <algorithm>

namespace ondaro::update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// A numeric identifier: digits, no leading zero unless it is "0".
bool is_number(std::string_view s) { return all_digits(s) && (s.size() == 1 || s[0] != '0'); }

// Empty parts are kept, so "1..2" gives {"1", "", "2"} and "" gives {""}; the validators then
// refuse them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty.
bool valid_identifiers(const std::vector<std::string_view>& parts) {
  return std::all_of(parts.begin(), parts.end(), [](std::string_view p) {
    return !p.empty() && std::all_of(p.begin(), p.end(), is_identifier_char);
  });
}

// Valid for digit strings without leading zeros: a longer one is larger, and equal lengths compare
// as text, so "10" > "9".
int compare_numbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

int compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_num = all_digits(a), b_num = all_digits(b);
  if (a_num && b_num) return compare_numbers(a, b);
  if (a_num != b_num) return a_num ? -1 : 1;  // numeric identifiers rank lower
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  // '+' is cut first, so a '-' inside build metadata is not taken as a pre-release: "1.0.0+a-b"
  // has build "a-b" and no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = text.substr(plus + 1);
    if (!valid_identifiers(split(build, '.'))) return std::nullopt;
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto parts = split(text.substr(dash + 1), '.');
    if (!valid_identifiers(parts)) return std::nullopt;
    for (auto p : parts) {
      // Only all-digit identifiers are checked for a leading zero: "01" is refused, "0a" is
      // accepted.
      if (all_digits(p) && !is_number(p)) return std::nullopt;  // leading zero
      v.pre_release.emplace_back(p);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  // "1.2" (two parts) and "1.02.3" (leading zero) are both refused.
  if (core.size() != 3 || !std::all_of(core.begin(), core.end(), is_number)) return std::nullopt;
  v.major = std::string(core[0]);
  v.minor = std::string(core[1]);
  v.patch = std::string(core[2]);
  return v;
}

int compare_versions(const Version& a, const Version& b) {
  if (int c = compare_numbers(a.major, b.major)) return c;
  if (int c = compare_numbers(a.minor, b.minor)) return c;
  if (int c = compare_numbers(a.patch, b.patch)) return c;
  // A pre-release ranks below the release of the same numbers.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : (a.pre_release.empty() ? 1 : -1);
  // When every shared identifier is equal, the longer list ranks higher: 1.0.0-alpha <
  // 1.0.0-alpha.1.
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (int c = compare_identifiers(a.pre_release[i], b.pre_release[i])) return c;
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace ondaro::update
