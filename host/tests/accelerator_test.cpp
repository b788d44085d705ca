/*
 * Checks parse_accelerator against two tables: texts it must read as modifiers plus one key, and
 * texts it must refuse with an exact sentence. It also checks trim_white_space on its own. Each
 * accepted row gives the modifier bits, key family, canonical key spelling and code point, which
 * pins down case folding, repeated modifiers and surrounding space. The PrintTo overloads make
 * gtest show a case by its input text alone.
 */
#include "keys/accelerator.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ondaro::shortcut {
namespace {

// One accepted row: the raw text and the Accelerator fields it must produce; code_point is 0 for
// every named key in the table.
struct Accepted {
  std::string text;
  unsigned modifiers;
  KeyKind kind;
  std::string key;
  char32_t code_point;
};

// Quoted, control characters escaped and long texts cut, so that test
// listings stay one short line per test.
void print_text(const std::string& text, std::ostream* os) {
  // Texts over 40 bytes are cut there and followed by their full byte count, so the 2048-fold
  // Ctrl+ case prints its first 40 bytes and then "... (10241 bytes)", that is 2048 × 5 + 1.
  constexpr std::size_t kShown = 40;
  *os << "\"";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes below 0x20 and 0x7F are written as \x and two hex digits, taken from the high and the
    // low nibble, so byte 0x1b prints as \x1b; every other byte passes through unchanged.
    if (byte < 0x20 || byte == 0x7F) {
      *os << "\\x" << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
    } else {
      *os << text[i];
    }
  }
  *os << "\"";
  if (text.size() > kShown) *os << "... (" << text.size() << " bytes)";
}

// gtest calls this overload to show a parameter, so a failing row is named by its input text.
void PrintTo(const Accepted& c, std::ostream* os) { print_text(c.text, os); }

// Joins `times` copies of text; a count of 0 or less gives an empty text.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// 64 characters (65 bytes) once trimmed: the longest text read.
const std::string kLongest = repeated("Ctrl+", 11) + "Alt+Alt+\xc3\xa9";

class AcceptedAccelerators : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedAccelerators, ReadAsModifiersAndOneKey) {
  const auto& c = GetParam();
  auto parsed = parse_accelerator(c.text);
  // ASSERT stops the test before the dereference below when the parse refused, and it streams the
  // refusal as the failure message.
  ASSERT_TRUE(parsed.accelerator.has_value()) << parsed.refusal;
  EXPECT_EQ(parsed.refusal, "");
  EXPECT_EQ(*parsed.accelerator, (Accelerator{c.modifiers, c.kind, c.key, c.code_point}));
}

// All three modifier bits together, for the row that names each modifier once.
constexpr unsigned kAll = kControl | kAlt | kShift;

// Modifier names match in any case, and Ctrl equals Control. A repeated modifier counts once,
// spaces around each part are dropped, and keys come back in canonical spelling ("pageup" becomes
// "PageUp"). A "+" after the last separator is the key itself. The last row wraps kLongest in
// blanks and a trailing newline, and it is accepted: trimming removes them before the length and
// control-character checks.
INSTANTIATE_TEST_SUITE_P(
    EveryKeyFamily, AcceptedAccelerators,
    ::testing::Values(
        Accepted{"Alt+Shift+R", kAlt | kShift, KeyKind::Letter, "R", U'R'},
        Accepted{"  Control+Alt+K  ", kControl | kAlt, KeyKind::Letter, "K", U'K'},
        Accepted{"alt + shift + r", kAlt | kShift, KeyKind::Letter, "R", U'R'},
        Accepted{"CTRL+a", kControl, KeyKind::Letter, "A", U'A'},
        Accepted{"Ctrl+Alt+Shift+Z", kAll, KeyKind::Letter, "Z", U'Z'},
        Accepted{"Shift+Control+Shift+A", kControl | kShift, KeyKind::Letter, "A", U'A'},
        Accepted{"Control+0", kControl, KeyKind::Digit, "0", U'0'},
        Accepted{"Alt+9", kAlt, KeyKind::Digit, "9", U'9'},
        Accepted{"Control+Space", kControl, KeyKind::Named, "Space", 0},
        Accepted{"Alt+up", kAlt, KeyKind::Named, "Up", 0},
        Accepted{"Alt+Down", kAlt, KeyKind::Named, "Down", 0},
        Accepted{"Alt+LEFT", kAlt, KeyKind::Named, "Left", 0},
        Accepted{"Alt+Right", kAlt, KeyKind::Named, "Right", 0},
        Accepted{"Shift+F1", kShift, KeyKind::Named, "F1", 0},
        Accepted{"Shift+f5", kShift, KeyKind::Named, "F5", 0},
        Accepted{"Control+F24", kControl, KeyKind::Named, "F24", 0},
        Accepted{"Control+Enter", kControl, KeyKind::Named, "Enter", 0},
        Accepted{"Control+Tab", kControl, KeyKind::Named, "Tab", 0},
        Accepted{"Control+Backspace", kControl, KeyKind::Named, "Backspace", 0},
        Accepted{"Control+Delete", kControl, KeyKind::Named, "Delete", 0},
        Accepted{"Control+Insert", kControl, KeyKind::Named, "Insert", 0},
        Accepted{"Control+Home", kControl, KeyKind::Named, "Home", 0},
        Accepted{"Control+End", kControl, KeyKind::Named, "End", 0},
        Accepted{"Control+pageup", kControl, KeyKind::Named, "PageUp", 0},
        Accepted{"Control+PageDown", kControl, KeyKind::Named, "PageDown", 0},
        Accepted{"Shift+!", kShift, KeyKind::Character, "!", U'!'},
        Accepted{"Control+Shift+?", kControl | kShift, KeyKind::Character, "?", U'?'},
        Accepted{"Alt+/", kAlt, KeyKind::Character, "/", U'/'},
        Accepted{"Shift+{", kShift, KeyKind::Character, "{", U'{'},
        Accepted{"Shift++", kShift, KeyKind::Character, "+", U'+'},
        Accepted{"Control+Shift++", kControl | kShift, KeyKind::Character, "+", U'+'},
        Accepted{"Alt+\xc3\xa9", kAlt, KeyKind::Character, "\xc3\xa9", U'\u00e9'},
        Accepted{"  " + kLongest + "\n ", kControl | kAlt, KeyKind::Character, "\xc3\xa9", U'\u00e9'}));

// One refused row: the input and the exact refusal sentence expected.
struct Refused {
  std::string text;
  std::string reason;
};

void PrintTo(const Refused& c, std::ostream* os) { print_text(c.text, os); }

class RefusedAccelerators : public ::testing::TestWithParam<Refused> {};

// Besides the sentence, a refused parse must hold no accelerator.
TEST_P(RefusedAccelerators, SayWhy) {
  auto parsed = parse_accelerator(GetParam().text);
  EXPECT_FALSE(parsed.accelerator.has_value());
  EXPECT_EQ(parsed.refusal, GetParam().reason);
}

// The ends are trimmed first, so "Alt+\t" becomes "Alt+" and reports an empty part, while a tab or
// newline inside the text is refused as a control character. A bare "++" reads as the key "+" with
// no modifier. "Shift+" before kLongest makes 70 characters, over the limit. In the last three
// rows the key bytes come back quoted unchanged in the not-a-key-name sentence.
INSTANTIATE_TEST_SUITE_P(
    EveryReason, RefusedAccelerators,
    ::testing::Values(
        Refused{"", "no key given"},
        Refused{"   ", "no key given"},
        Refused{"Alt+", "empty part between the + signs"},
        Refused{"+R", "empty part between the + signs"},
        Refused{"Alt++R", "empty part between the + signs"},
        Refused{"Alt+ +R", "empty part between the + signs"},
        Refused{"Alt+++", "empty part between the + signs"},
        Refused{"Alt+Shift", "no key after the modifiers"},
        Refused{"Ctrl", "no key after the modifiers"},
        Refused{"R", "add Ctrl, Alt or Shift to the key"},
        Refused{"F5", "add Ctrl, Alt or Shift to the key"},
        Refused{"++", "add Ctrl, Alt or Shift to the key"},
        Refused{"Alt+R+T", "two keys: \"R\" and \"T\""},
        Refused{"Alt+Space+Tab", "two keys: \"Space\" and \"Tab\""},
        Refused{"R+Alt", "\"R\" must come after the modifiers"},
        Refused{"Alt+Foo", "\"Foo\" is not a key name"},
        Refused{"Super+R", "\"Super\" is not a key name"},
        Refused{"Alt+F25", "\"F25\" is not a key name"},
        Refused{"Alt+F0", "\"F0\" is not a key name"},
        Refused{"Alt+F05", "\"F05\" is not a key name"},
        Refused{"Alt+Escape", "\"Escape\" is not a key name"},
        Refused{"Alt+\t", "empty part between the + signs"},
        Refused{"Alt+\x01", "the text holds the control character U+0001"},
        Refused{"Ctrl+Alt+\nK", "the text holds the control character U+000A"},
        Refused{"Ctrl\t+K", "the text holds the control character U+0009"},
        Refused{"Ctrl+\x1b", "the text holds the control character U+001B"},
        Refused{"Alt+\x7f", "the text holds the control character U+007F"},
        Refused{"Alt+\xc2\x85", "the text holds the control character U+0085"},
        Refused{"Shift+" + kLongest, "the text is longer than 64 characters"},
        Refused{repeated("Ctrl+", 2048) + "A", "the text is longer than 64 characters"},
        Refused{"Alt+\xff", "\"\xff\" is not a key name"},
        Refused{"Alt+\xc3", "\"\xc3\" is not a key name"},
        Refused{"Alt+\xc2\xa0", "\"\xc2\xa0\" is not a key name"}));

// Only the ends lose their blanks, tabs, carriage returns and newlines; the inner spaces of "Alt +
// R" stay, and an all-blank text becomes empty.
TEST(TrimWhiteSpace, RemovesOnlyTheEnds) {
  EXPECT_EQ(trim_white_space(" \t Alt + R \r\n"), "Alt + R");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

}  // namespace
}  // namespace ondaro::shortcut
