// Accelerators as KDE's shortcut service stores them, and back.
#include "shortcut/kde_keys.h"

#include <gtest/gtest.h>

namespace ondaro::shortcut {
namespace {

// The text is the canonical form, which need not match the input: "ctrl+alt+o" reads back as
// "Ctrl+Alt+O" and "Control+7" as "Ctrl+7".
struct KeyCase {
  const char* accelerator;
  int code;
  const char* text;  // how the settings show the code again
};

class KdeKeys : public ::testing::TestWithParam<KeyCase> {};

// Round trip: parse the accelerator, encode it, then decode the code into the settings' text.
TEST_P(KdeKeys, CodeAndTextOfEachKindOfKey) {
  const KeyCase& c = GetParam();
  const auto parsed = parse_accelerator(c.accelerator);
  ASSERT_TRUE(parsed.accelerator) << parsed.refusal;
  const auto code = kde_key_code(*parsed.accelerator);
  ASSERT_TRUE(code);
  // Printing in hex lets a failure show the modifier bits apart from the key value.
  EXPECT_EQ(*code, c.code) << std::hex << *code;
  EXPECT_EQ(kde_key_text(*code), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KdeKeys,
    ::testing::Values(KeyCase{"Alt+Shift+R", 0x08000000 | 0x02000000 | 0x52, "Alt+Shift+R"},
                      KeyCase{"ctrl+alt+o", 0x04000000 | 0x08000000 | 0x4f, "Ctrl+Alt+O"},
                      KeyCase{"Control+7", 0x04000000 | 0x37, "Ctrl+7"},
                      KeyCase{"Alt+Space", 0x08000000 | 0x20, "Alt+Space"},
                      KeyCase{"Shift+F1", 0x02000000 | 0x01000030, "Shift+F1"},
                      KeyCase{"Alt+F24", 0x08000000 | 0x01000047, "Alt+F24"},
                      KeyCase{"Ctrl+PageDown", 0x04000000 | 0x01000017, "Ctrl+PageDown"},
                      KeyCase{"Ctrl+Enter", 0x04000000 | 0x01000004, "Ctrl+Enter"},
                      KeyCase{"Alt+Left", 0x08000000 | 0x01000012, "Alt+Left"},
                      KeyCase{"Ctrl+/", 0x04000000 | 0x2f, "Ctrl+/"}));

// Decoding gives empty text for no key, for a modifier with no key and for an unknown key value,
// but it still names Meta, which none of the cases above encodes.
TEST(KdeKeys, NoKeyAndUnknownCodesHaveNoText) {
  EXPECT_EQ(kde_key_text(0), "");
  EXPECT_EQ(kde_key_text(0x08000000), "");            // a modifier alone
  EXPECT_EQ(kde_key_text(0x08000000 | 0x01001234), "");  // a key this program never sets
  EXPECT_EQ(kde_key_text(0x10000000 | 0x41), "Meta+A");  // set by the user in the desktop's settings
}

// Parsing accepts a key beyond ASCII, but encoding gives it no code.
TEST(KdeKeys, ACharacterBeyondAsciiHasNoCode) {
  const auto parsed = parse_accelerator("Alt+\u00e9");
  ASSERT_TRUE(parsed.accelerator) << parsed.refusal;
  EXPECT_FALSE(kde_key_code(*parsed.accelerator));
}

}  // namespace
}  // namespace ondaro::shortcut
