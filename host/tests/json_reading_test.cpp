/*
 * Tests read_json and its helpers. nesting_depth counts brackets outside strings and stops once it
 * is past the limit. read_json answers either a value or a JsonReadError: kTooDeep for nesting
 * past the bound, kNotJson for a raw NUL or a syntax error. It reads a lone surrogate escape as
 * U+FFFD. replace_lone_surrogate_escapes rewrites such escapes in raw text and answers nullopt
 * when there is nothing to change.
 */
#include "data/json_reading.h"

#include <gtest/gtest.h>

#include <ostream>

using nlohmann::json;
using namespace ondaro::data;

namespace {

// nested(3) gives "[[[1]]]", a depth of 3; with an empty inner it builds empty arrays all the way
// down.
std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// True only when the read failed with exactly this error, not with a value or a different error.
bool is_error(const std::variant<json, JsonReadError>& read, JsonReadError error) {
  return std::holds_alternative<JsonReadError>(read) && std::get<JsonReadError>(read) == error;
}

TEST(NestingDepth, CountsBracketsOutsideStringsOnly) {
  EXPECT_EQ(nesting_depth("{}", 10), 1u);
  // Counting the open brackets { a [ { b [ gives 4; the later "c":{} only returns to depth 2.
  EXPECT_EQ(nesting_depth(R"({"a":[{"b":[]}],"c":{}})", 10), 4u);
  EXPECT_EQ(nesting_depth(R"({"a":"[[[[{{{{"})", 10), 1u);
  // The escaped quote must not end the string, and the escaped backslash just before the real
  // closing quote must not hide it.
  EXPECT_EQ(nesting_depth(R"({"a":"\"[[[[\\"})", 10), 1u);
  EXPECT_EQ(nesting_depth(R"(["\\", [[]]])", 10), 3u);
  // The scan gives up at limit+1, so even 100000 levels cost only a short scan.
  EXPECT_EQ(nesting_depth(nested(100000), 128), 129u) << "stops once past the limit";
}

TEST(ReadJson, NestingIsBoundedBeforeAnythingIsBuilt) {
  // Nesting exactly at the limit is read; one level more is refused.
  EXPECT_TRUE(std::holds_alternative<json>(read_json(nested(kMaxNestingDepth), kMaxNestingDepth)));
  EXPECT_TRUE(is_error(read_json(nested(kMaxNestingDepth + 1), kMaxNestingDepth), JsonReadError::kTooDeep));
  // Deep enough to overflow the stack of anything recursive that met it.
  const std::string deep = R"({"version":1,"tasks":[)" + nested(100000, "") + "]}";
  EXPECT_TRUE(is_error(read_json(deep, kMaxNestingDepth), JsonReadError::kTooDeep));
}

TEST(ReadJson, ARawNulByteAnywhereIsNotJson) {
  using namespace std::string_literals;
  const std::string doc = R"({"version":1,"tasks":[]})";
  EXPECT_TRUE(std::holds_alternative<json>(read_json(doc, kMaxNestingDepth)));
  for (const std::string& text : {doc + "\0"s, doc + "\0junk"s, "\0"s + doc, R"({"version":1,"tasks":["a)" + "\0"s + R"(b"]})",
                                  R"({"version":1,)" + "\0"s + R"("tasks":[]})"}) {
    EXPECT_TRUE(is_error(read_json(text, kMaxNestingDepth), JsonReadError::kNotJson)) << ::testing::PrintToString(text);
  }
  EXPECT_EQ(std::get<json>(read_json(R"(["a\u0000b"])", kMaxNestingDepth))[0].get<std::string>(), "a\0b"s)
      << "an escaped NUL is a character like any other";
}

TEST(ReadJson, SyntaxErrorsAreNotJson) {
  // The cases cover empty text, an unclosed object, trailing text, a trailing comma and an unknown
  // escape.
  for (const char* text : {"", "{", R"({"a":1} x)", "[1,]", R"(["\x"])"}) {
    EXPECT_TRUE(is_error(read_json(text, kMaxNestingDepth), JsonReadError::kNotJson)) << text;
  }
}

struct SurrogateCase {
  const char* name;
  const char* literal;   // the JSON string as sent
  const char* expected;  // its text once read, as UTF-8
};

void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << c.name; }

class LoneSurrogates : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(LoneSurrogates, ReadAsReplacementCharacter) {
  const auto read = read_json(std::string(R"({"title":)") + GetParam().literal + "}", kMaxNestingDepth);
  ASSERT_TRUE(std::holds_alternative<json>(read));
  EXPECT_EQ(std::get<json>(read)["title"].get<std::string>(), GetParam().expected);
}

// A correct pair is kept. A high surrogate not followed by a low one is replaced alone, and the
// escape after it is still read. A backslash that is itself escaped does not start an escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoneSurrogates,
    ::testing::Values(SurrogateCase{"lone_high", R"("\ud800")", "\uFFFD"},
                      SurrogateCase{"lone_low", R"("a\udc00b")", "a\uFFFDb"},
                      SurrogateCase{"upper_case_hex", R"("\uD83C!")", "\uFFFD!"},
                      SurrogateCase{"high_then_high", R"("\ud800\ud83c\udf75")", "\uFFFD\U0001F375"},
                      SurrogateCase{"high_then_other_escape", R"("\ud800\u0041")", "\uFFFDA"},
                      SurrogateCase{"low_then_high", R"("\udc00\ud800")", "\uFFFD\uFFFD"},
                      SurrogateCase{"proper_pair_kept", R"("\ud83c\udf75")", "\U0001F375"},
                      SurrogateCase{"escaped_backslash_is_not_an_escape", R"("\\ud800")", "\\ud800"},
                      SurrogateCase{"after_other_escapes", R"("\"\n\\\ud800")", "\"\n\\\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceLoneSurrogateEscapes, LeavesWellFormedTextAlone) {
  EXPECT_EQ(replace_lone_surrogate_escapes(R"({"a":"\ud83c\udf75 \u00e9 \\ud800"})"), std::nullopt);
  EXPECT_EQ(replace_lone_surrogate_escapes(R"(["\ud800)"), R"(["\ufffd)") << "cut-off text is left to the parser";
  EXPECT_EQ(replace_lone_surrogate_escapes(R"(["\ud8)"), std::nullopt);
  EXPECT_EQ(replace_lone_surrogate_escapes("\\"), std::nullopt);
}

}  // namespace
