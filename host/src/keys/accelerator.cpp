/*
 * Reads accelerator texts into an Accelerator. The text is trimmed, refused when too long or
 * holding a control character, then split on "+"; a trailing "++" stands for the plus key. Each
 * part is either a modifier, which must come before the key, or the single key: a named key, F1 to
 * F24, or exactly one UTF-8 character, sorted into letter (upper-cased), digit or other character.
 * At least one modifier is required.
 */
#include "keys/accelerator.h"

#include <array>
#include <cstdio>
#include <vector>

namespace ondaro::shortcut {
namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "control" and "ctrl" both give kControl, in any letter case.
std::optional<Modifier> modifier_named(std::string_view token) {
  const std::string name = lower(token);
  if (name == "control" || name == "ctrl") return kControl;
  if (name == "alt") return kAlt;
  if (name == "shift") return kShift;
  return std::nullopt;
}

constexpr std::array<std::string_view, 14> kNamedKeys = {
    "Space", "Up", "Down", "Left", "Right", "Enter", "Tab",
    "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
};

std::optional<std::string> named_key(std::string_view token) {
  const std::string name = lower(token);
  for (auto key : kNamedKeys) {
    // Returns the canonical spelling, so "pageup" and "PAGEUP" both give "PageUp".
    if (lower(key) == name) return std::string(key);
  }
  // F1 to F24.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
      number = number * 10 + (name[i] - '0');
    }
    // A leading zero is refused, so "F05" is not a second spelling of F5.
    if (name[1] != '0' && number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return std::nullopt;
}

// The one code point `text` encodes in UTF-8, if it is exactly one.
std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto first = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (first < 0x80) {
    length = 1, value = first;
  } else if ((first & 0xE0) == 0xC0) {
    length = 2, value = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3, value = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4, value = first & 0x07;
  } else {
    return std::nullopt;
  }
  // The byte count must match the lead byte exactly; "ab" decodes as length 1 against size 2 and
  // is refused.
  if (text.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte & 0x3F);
  }
  // Smallest value each length may encode: C0 80 decodes to 0, below 0x80, so overlong forms are
  // refused, as are surrogates and values past U+10FFFF.
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

std::optional<Accelerator> key_named(std::string_view token) {
  Accelerator key;
  if (auto named = named_key(token)) {
    key.kind = KeyKind::Named;
    key.key = *named;
    return key;
  }
  // A token that is not a named key must be one valid code point.
  auto code_point = single_code_point(token);
  // Control characters, white space and the separator itself name no key.
  if (!code_point || *code_point < 0x20 || *code_point == 0x7F || (*code_point >= 0x80 && *code_point < 0xA0) ||
      *code_point == ' ' || *code_point == 0xA0) {
    return std::nullopt;
  }
  char32_t c = *code_point;
  // Only ASCII letters are upper-cased; "é" stays a Character key holding its own text.
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  key.code_point = c;
  if (c >= 'A' && c <= 'Z') {
    key.kind = KeyKind::Letter;
    key.key = std::string(1, static_cast<char>(c));
  } else if (c >= '0' && c <= '9') {
    key.kind = KeyKind::Digit;
    key.key = std::string(1, static_cast<char>(c));
  } else {
    key.kind = KeyKind::Character;
    // The original UTF-8 bytes of the token are kept as the key text.
    key.key = std::string(token);
  }
  return key;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

ParsedAccelerator refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

// Characters of UTF-8 text: every byte but continuation bytes.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  // Counts every byte that is not a continuation byte, so each lead byte or ASCII byte counts as
  // one.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The first C0 or C1 control character or DEL in `text`, as "U+000A".
std::optional<std::string> control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // 0x110000 lies past Unicode and marks "no control character at this byte".
    unsigned code = 0x110000;
    if (byte < 0x20 || byte == 0x7F) {
      code = byte;
    } else if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next < 0xA0) code = next;
    }
    if (code == 0x110000) continue;
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", code);
    return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
  return text;
}

ParsedAccelerator parse_accelerator(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return refused("no key given");
  // Checked on the whole text before it is split: white space around the
  // parts is trimmed away below, so a line break inside would otherwise pass
  // and be kept with the accepted text.
  if (character_count(text) > kMaxAcceleratorLength)
    return refused("the text is longer than " + std::to_string(kMaxAcceleratorLength) + " characters");
  // Also refuses a line break inside the text, which trimming of parts would otherwise hide.
  if (auto control = control_character(text)) return refused("the text holds the control character " + *control);

  // "Shift++" names the plus key itself: the last "+" is the key, the one
  // before it the separator.
  std::vector<std::string_view> tokens;
  bool plus_key = false;
  // "Shift++" leaves "Shift" to split, then "+" is appended: tokens are "Shift" and "+". Plain
  // "++" leaves nothing to split and ends refused for having no modifier.
  if (text.size() >= 2 && text.substr(text.size() - 2) == "++") {
    plus_key = true;
    text.remove_suffix(2);
  }
  // Skipping the split of an empty rest avoids an empty token before the plus key.
  if (!text.empty() || !plus_key) {
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find('+', start);
      // Each part is trimmed, so "Ctrl + A" reads like "Ctrl+A"; "Ctrl+" yields an empty last part
      // and is refused below.
      tokens.push_back(trim_white_space(text.substr(start, end == std::string_view::npos ? text.npos : end - start)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  if (plus_key) tokens.push_back("+");

  Accelerator result;
  std::optional<std::string> key_token;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    // Only the appended plus token is exempt from the modifier check and from key_named.
    const bool is_plus = plus_key && i + 1 == tokens.size();
    if (token.empty()) return refused("empty part between the + signs");
    if (!is_plus) {
      if (auto modifier = modifier_named(token)) {
        // For example, "A+Ctrl" is refused: the key must be last.
        if (key_token) return refused(quoted(*key_token) + " must come after the modifiers");
        // Bits are ORed, so a repeated modifier such as "Ctrl+Ctrl+A" is accepted as plain Ctrl+A.
        result.modifiers |= *modifier;
        continue;
      }
    }
    if (key_token) return refused("two keys: " + quoted(*key_token) + " and " + quoted(token));
    std::optional<Accelerator> key;
    if (is_plus) {
      // Built directly, because "+" is the separator and never reaches key_named.
      key = Accelerator{0, KeyKind::Character, "+", U'+'};
    } else {
      key = key_named(token);
    }
    if (!key) return refused(quoted(token) + " is not a key name");
    key_token = std::string(token);
    result.kind = key->kind;
    result.key = key->key;
    result.code_point = key->code_point;
  }
  if (!key_token) return refused("no key after the modifiers");
  // A bare key such as "A" is refused here, after all parts were read.
  if (result.modifiers == 0) return refused("add Ctrl, Alt or Shift to the key");
  return {result, {}};
}

}  // namespace ondaro::shortcut
