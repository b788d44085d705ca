#pragma once
// Reads "Alt+Shift+R"-style accelerator texts: one or more modifiers, then
// exactly one key, joined with "+". Letter case does not matter.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ondaro::shortcut {

enum Modifier : unsigned {
  kControl = 1u << 0,
  kAlt = 1u << 1,
  kShift = 1u << 2,
};

enum class KeyKind {
  Letter,     // "A".."Z"
  Digit,      // "0".."9"
  Named,      // "Space", "Up", "F5", "PageUp", ...
  Character,  // any other single character a key produces, e.g. "!" or "/"
};

struct Accelerator {
  unsigned modifiers = 0;  // Modifier bits
  KeyKind kind = KeyKind::Letter;
  // Letters upper-case, named keys in their canonical spelling ("PageUp"),
  // a character as its UTF-8 text.
  std::string key;
  // The character's Unicode code point (letters and digits too); 0 for a
  // named key.
  char32_t code_point = 0;

  bool operator==(const Accelerator&) const = default;
};

// Either the accelerator or the reason it cannot be read.
struct ParsedAccelerator {
  std::optional<Accelerator> accelerator;
  std::string refusal;
};

// The longest accelerator text read, in characters: the longest one the
// settings produce ("Control+Alt+Shift+Backspace") is well under it.
inline constexpr std::size_t kMaxAcceleratorLength = 64;

// Refuses a text longer than kMaxAcceleratorLength (after trimming) and one
// holding a control character anywhere, with reasons of their own.
ParsedAccelerator parse_accelerator(std::string_view text);

// `text` without leading and trailing white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace ondaro::shortcut
