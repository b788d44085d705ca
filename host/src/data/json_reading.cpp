#include "data/json_reading.h"

namespace ondaro::data {

std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    // Inside a string, brackets are not counted. `escaped` records a pending backslash so that \"
    // does not end the string.
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        // Returns as soon as the limit is passed. With limit 128, the 129th open bracket returns
        // 129, and that is enough for the caller's `> max_depth` test.
        if (deepest > limit) return deepest;
        break;
      case ']':
      case '}':
        // A stray closer cannot wrap the count below zero. Whether the text is well formed is left
        // to the parser.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

namespace {

// The code unit of the four hex digits at text[at], or -1.
long hex_unit(std::string_view text, std::size_t at) {
  // Fewer than four bytes left means there is no escape here.
  if (at + 4 > text.size()) return -1;
  long unit = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = text[k];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text) {
  // Backslashes are only valid inside strings, and there escapes pair up from
  // the left, so stepping from backslash to backslash finds every escape.
  std::optional<std::string> out;
  std::size_t pos = 0;
  while ((pos = text.find('\\', pos)) != std::string_view::npos) {
    // A backslash as the very last byte has nothing to pair with, so scanning stops.
    if (pos + 1 >= text.size()) break;
    if (text[pos + 1] != 'u') {
      pos += 2;
      continue;
    }
    const long unit = hex_unit(text, pos + 2);
    if (unit < 0) {
      pos += 2;
      continue;
    }
    if (is_high_surrogate(unit) && text.substr(pos + 6, 2) == "\\u" && is_low_surrogate(hex_unit(text, pos + 8))) {
      pos += 12;  // a proper pair
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      if (!out) out.emplace(text);
      // The copy is made only on the first lone surrogate, so text without any returns nullopt and
      // costs nothing.
      out->replace(pos, 6, "\\ufffd");  // same length, so positions stay
    }
    pos += 6;
  }
  return out;
}

std::variant<nlohmann::json, JsonReadError> read_json(std::string_view text, std::size_t max_depth,
                                                      const nlohmann::json::parser_callback_t& filter) {
  if (text.find('\0') != std::string_view::npos) return JsonReadError::kNotJson;
  if (nesting_depth(text, max_depth) > max_depth) return JsonReadError::kTooDeep;
  const auto repaired = replace_lone_surrogate_escapes(text);
  nlohmann::json value = nlohmann::json::parse(repaired ? std::string_view(*repaired) : text, filter,
                                               /*allow_exceptions=*/false);
  if (value.is_discarded()) return JsonReadError::kNotJson;
  return value;
}

}  // namespace ondaro::data
