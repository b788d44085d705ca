/*
 * Converts accelerators to and from the single integers KDE's global shortcut service stores: a
 * key code with modifier bits or'ed above it. key_code picks the code by key kind, upper-casing
 * letters and using the named-key table or the F-key run. kde_key_text strips the modifier bits,
 * names the key and puts the modifiers before it in a fixed order.
 */
#include "shortcut/kde_keys.h"

#include <array>
#include <string_view>
#include <utility>

namespace ondaro::shortcut {
namespace {

constexpr int kShiftBit = 0x02000000;
constexpr int kControlBit = 0x04000000;
constexpr int kAltBit = 0x08000000;
constexpr int kMetaBit = 0x10000000;
constexpr int kModifierBits = kShiftBit | kControlBit | kAltBit | kMetaBit;
constexpr int kF1 = 0x01000030;

// Looked up by name in key_code and by code in kde_key_text; PageDown is checked apart from it in
// both directions.
constexpr std::array<std::pair<std::string_view, int>, 13> kNamedKeys{{
    {"Space", 0x20},
    {"Up", 0x01000013},
    {"Down", 0x01000015},
    {"Left", 0x01000012},
    {"Right", 0x01000014},
    {"Enter", 0x01000004},  // the main Return key
    {"Tab", 0x01000001},
    {"Backspace", 0x01000003},
    {"Delete", 0x01000007},
    {"Insert", 0x01000006},
    {"Home", 0x01000010},
    {"End", 0x01000011},
    {"PageUp", 0x01000016},
}};
constexpr int kPageDown = 0x01000017;

std::optional<int> key_code(const Accelerator& accelerator) {
  switch (accelerator.kind) {
    case KeyKind::Letter:
    case KeyKind::Digit:
      // Lower-case letters map to their upper-case codes: 'r' gives 'R', 0x52.
      return static_cast<int>(accelerator.code_point >= U'a' && accelerator.code_point <= U'z'
                                  ? accelerator.code_point - U'a' + U'A'
                                  : accelerator.code_point);
    case KeyKind::Character:
      // Printable ASCII only: beyond it, the code depends on the layout.
      if (accelerator.code_point > U' ' && accelerator.code_point < 0x7f) {
        char32_t c = accelerator.code_point;
        if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
        return static_cast<int>(c);
      }
      return std::nullopt;
    case KeyKind::Named:
      if (accelerator.key == "PageDown") return kPageDown;
      for (const auto& [name, code] : kNamedKeys)
        if (accelerator.key == name) return code;
      // F1 to F35 form one run from kF1: "F12" gives kF1 + 11.
      if (accelerator.key.size() >= 2 && accelerator.key[0] == 'F') {
        const int number = std::stoi(accelerator.key.substr(1));
        if (number >= 1 && number <= 35) return kF1 + number - 1;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> kde_key_code(const Accelerator& accelerator) {
  auto code = key_code(accelerator);
  if (!code) return std::nullopt;
  // Alt+Shift+r gives 'R' with kAltBit and kShiftBit set, which kde_key_text turns back into
  // "Alt+Shift+R".
  if (accelerator.modifiers & kControl) *code |= kControlBit;
  if (accelerator.modifiers & kAlt) *code |= kAltBit;
  if (accelerator.modifiers & kShift) *code |= kShiftBit;
  return code;
}

std::string kde_key_text(int code) {
  const int key = code & ~kModifierBits;
  std::string name;
  // Starts above 0x20, so Space is found by name in the table rather than as a blank character.
  if (key > 0x20 && key < 0x7f) {
    name = std::string(1, static_cast<char>(key));
  } else if (key == kPageDown) {
    name = "PageDown";
  } else if (key >= kF1 && key < kF1 + 35) {
    name = "F" + std::to_string(key - kF1 + 1);
  } else {
    for (const auto& [known, value] : kNamedKeys)
      if (key == value) name = known;
  }
  // A code with no name here, 0 among them, gives an empty text rather than bare modifiers.
  if (name.empty()) return {};
  std::string text;
  if (code & kMetaBit) text += "Meta+";
  if (code & kControlBit) text += "Ctrl+";
  if (code & kAltBit) text += "Alt+";
  if (code & kShiftBit) text += "Shift+";
  return text + name;
}

}  // namespace ondaro::shortcut
