/*
 * Tests how the stored document moves between JSON values and text. to_document_text writes keys
 * sorted, two-space indented, with fixed escapes and number forms. parse_document_text and
 * parse_document_outline read text strictly: plain UTF-8, nothing after the value, no raw NUL and
 * bounded nesting. is_usable_document and document_problem accept only an object whose version is
 * the integer 1 and whose tasks is an array. The outline keeps less than the full parse, but it
 * must reject the same texts and judge usability the same way.
 */
#include "data/document_text.h"

#include <gtest/gtest.h>

#include <ostream>

#include "data/json_reading.h"

using nlohmann::json;
using namespace ondaro::data;

namespace {

TEST(DocumentText, WritesSortedTwoSpaceFormWithExactEscapesAndNumbers) {
  // Members arrive out of order at every depth; the text must not depend on it.
  const std::string incoming = R"({"version":1,"tasks":[{"title":"Tab\there \"q\" back\\slash \u0001\u001f","id":"t1",
    "events":[],"meta":{"z":1,"a":{},"M":[1.5,-3,0.1,1e2,12345678901234567890123,9007199254740993]}}],
    "activeTaskId":null,"categories":[],"name":"Ünïcødé ☕ \ud83c\udf75 / \b\f\n\r"})";
  const std::string expected =
      "{\n"
      "  \"activeTaskId\": null,\n"
      "  \"categories\": [],\n"
      "  \"name\": \"Ünïcødé ☕ 🍵 / \\b\\f\\n\\r\",\n"
      "  \"tasks\": [\n"
      "    {\n"
      "      \"events\": [],\n"
      "      \"id\": \"t1\",\n"
      "      \"meta\": {\n"
      "        \"M\": [\n"
      "          1.5,\n"
      "          -3,\n"
      "          0.1,\n"
      "          100.0,\n"
      "          1.2345678901234568e+22,\n"
      "          9007199254740993\n"
      "        ],\n"
      "        \"a\": {},\n"
      "        \"z\": 1\n"
      "      },\n"
      "      \"title\": \"Tab\\there \\\"q\\\" back\\\\slash \\u0001\\u001f\"\n"
      "    }\n"
      "  ],\n"
      "  \"version\": 1\n"
      "}";
  EXPECT_EQ(to_document_text(json::parse(incoming)), expected);
}

TEST(DocumentText, DefaultDocumentTextIsInSortedOrder) {
  // The default document holds activeTaskId null, empty categories and tasks, and version 1,
  // written in the same sorted form.
  EXPECT_EQ(to_document_text(default_document()),
            "{\n  \"activeTaskId\": null,\n  \"categories\": [],\n  \"tasks\": [],\n  \"version\": 1\n}");
  EXPECT_TRUE(is_usable_document(default_document()));
}

// One row: a name for the test name and printout, the text, and the verdict expected from both
// parsers.
struct UsableCase {
  const char* name;
  const char* text;
  bool usable;
};

// Makes gtest print only the case name rather than the raw bytes of the struct.
void PrintTo(const UsableCase& c, std::ostream* os) { *os << c.name; }

class UsableRule : public ::testing::TestWithParam<UsableCase> {};

// Both parses must give the same verdict, because usability must not depend on which parse
// produced the value.
TEST_P(UsableRule, AppliesOnlyVersionAndTasks) {
  const auto value = parse_document_text(GetParam().text);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(is_usable_document(*value), GetParam().usable);
  const auto outline = parse_document_outline(GetParam().text);
  ASSERT_TRUE(outline.has_value());
  EXPECT_EQ(is_usable_document(*outline), GetParam().usable) << "the outline must judge like the full parse";
}

// 1.0 and 1e0 parse as floats, so they fail even though they equal 1; what tasks contains never
// matters, only that it is an array.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsableRule,
    ::testing::Values(UsableCase{"minimal", R"({"version":1,"tasks":[]})", true},
                      UsableCase{"tasks_of_any_content", R"({"version":1,"tasks":[3,"x",null]})", true},
                      UsableCase{"version_2", R"({"version":2,"tasks":[]})", false},
                      UsableCase{"version_1_0", R"({"version":1.0,"tasks":[]})", false},
                      UsableCase{"version_1e0", R"({"version":1e0,"tasks":[]})", false},
                      UsableCase{"version_string", R"({"version":"1","tasks":[]})", false},
                      UsableCase{"version_missing", R"({"tasks":[]})", false},
                      UsableCase{"tasks_object", R"({"version":1,"tasks":{}})", false},
                      UsableCase{"tasks_missing", R"({"version":1})", false},
                      UsableCase{"array_root", R"([{"version":1,"tasks":[]}])", false},
                      UsableCase{"bare_number", "1", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProblemCase {
  const char* name;
  const char* text;
  const char* problem;
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class DocumentProblem : public ::testing::TestWithParam<ProblemCase> {};

// Each case breaks one rule, and document_problem must name that rule; any case with a problem
// must also be unusable.
TEST_P(DocumentProblem, NamesWhatIsWrong) {
  const auto problem = document_problem(json::parse(GetParam().text));
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(*problem, GetParam().problem);
  EXPECT_FALSE(is_usable_document(json::parse(GetParam().text)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentProblem,
    ::testing::Values(ProblemCase{"number", "42", "it is not a JSON object"},
                      ProblemCase{"null", "null", "it is not a JSON object"},
                      ProblemCase{"array", R"([{"version":1,"tasks":[]}])", "it is not a JSON object"},
                      ProblemCase{"no_version", R"({"tasks":[]})", "it has no \"version\""},
                      ProblemCase{"version_text", R"({"version":"1","tasks":[]})", "\"version\" is not the integer 1"},
                      ProblemCase{"version_float", R"({"version":1.0,"tasks":[]})", "\"version\" is not the integer 1"},
                      ProblemCase{"version_2", R"({"version":2,"tasks":[]})", "\"version\" is not the integer 1"},
                      ProblemCase{"no_tasks", R"({"version":1})", "it has no \"tasks\""},
                      ProblemCase{"tasks_object", R"({"version":1,"tasks":{}})", "\"tasks\" is not an array"}),
    [](const auto& info) { return std::string(info.param.name); });

// A usable document has no problem, even when its tasks entries are not objects.
TEST(DocumentProblem, NoneForAUsableDocument) {
  EXPECT_EQ(document_problem(default_document()), std::nullopt);
  EXPECT_EQ(document_problem(json::parse(R"({"version":1,"tasks":[1]})")), std::nullopt);
}

// Stored text is read whole and with the same depth bound as bridge messages,
// by the full parse and by the outline alike.
TEST(DocumentText, StoredTextIsReadWholeAndWithBoundedNesting) {
  using namespace std::string_literals;
  const std::string doc = R"({"version":1,"tasks":[]})";
  // The document object counts as one level, so tasks_nested(d) reaches depth d+1:
  // kMaxNestingDepth-1 lands exactly on the limit and kMaxNestingDepth goes one past it.
  auto tasks_nested = [](std::size_t depth) {
    return R"({"version":1,"tasks":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // Puts the deep nesting inside settings, a member the outline keeps, so the bound applies there
  // too.
  auto settings_nested = [](std::size_t depth) {
    return R"({"version":1,"tasks":[],"settings":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // Runs both parsers over the same cases, since the outline must reject exactly what the full
  // parse rejects.
  for (auto parse : {parse_document_text, parse_document_outline}) {
    // The s suffix keeps the NUL in the string; a plain literal would stop at it, and the test
    // would lose the trailing byte.
    EXPECT_FALSE(parse(doc + "\0"s).has_value());
    EXPECT_FALSE(parse(doc + "\0junk"s).has_value());
    EXPECT_TRUE(parse(tasks_nested(kMaxNestingDepth - 1)).has_value()) << "the document object is one level";
    EXPECT_FALSE(parse(tasks_nested(kMaxNestingDepth)).has_value());
    // 100000 levels would exhaust a recursive parser's stack; the parse must return no value
    // rather than crash.
    EXPECT_FALSE(parse(tasks_nested(100000)).has_value());
    EXPECT_FALSE(parse(settings_nested(100000)).has_value());
  }
}

// A lone low surrogate escape is read as U+FFFD, and writing the title out again keeps that
// character raw rather than escaping it.
TEST(DocumentText, LoneSurrogateEscapeInAStoredFileReadsAsReplacementCharacter) {
  const auto value = parse_document_text(R"({"version":1,"tasks":[{"title":"a\udfffb"}]})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["tasks"][0]["title"], "a\uFFFDb");
  EXPECT_EQ(to_document_text((*value)["tasks"][0]["title"]), "\"a\uFFFDb\"");
}

// Each rejected text breaks one rule of strict JSON in UTF-8; the empty text is rejected as well.
TEST(DocumentText, RejectsTextThatIsNotPlainUtf8Json) {
  const std::string doc = R"({"version":1,"tasks":[]})";
  EXPECT_TRUE(parse_document_text(doc).has_value());
  EXPECT_FALSE(parse_document_text("").has_value()) << "zero bytes";
  EXPECT_FALSE(parse_document_text("\xEF\xBB\xBF" + doc).has_value()) << "byte-order mark";
  EXPECT_FALSE(parse_document_text(R"({"version":1,"tasks":["\xC3"]})").has_value()) << "cut-off sequence";
  EXPECT_FALSE(parse_document_text(R"({"version":1,"tasks":["\xC0\xAF"]})").has_value()) << "overlong";
  EXPECT_FALSE(parse_document_text(R"({"version":1,"tasks":["\xED\xA0\x80"]})").has_value()) << "surrogate";
  EXPECT_FALSE(parse_document_text(doc + " x").has_value()) << "trailing text";
  EXPECT_FALSE(parse_document_text(R"({"version":1,"tasks":[]} // note)").has_value()) << "comments";
}

// The outline empties tasks and drops unknown members such as "other", but keeps settings whole,
// nesting included.
TEST(DocumentText, OutlineKeepsOnlyWhatTheHostReads) {
  const auto outline = parse_document_outline(
      R"({"tasks":[{"id":"a","events":[{"type":"created"}]},[1],2],"version":1,"other":{"x":[1]},
          "settings":{"globalShortcut":"Ctrl+K","nested":{"list":[1,{"a":2}]}}})");
  ASSERT_TRUE(outline.has_value());
  EXPECT_EQ(*outline, nlohmann::json::parse(
                          R"({"tasks":[],"version":1,"settings":{"globalShortcut":"Ctrl+K","nested":{"list":[1,{"a":2}]}}})"));
  // Text the outline throws away must still parse, so a syntax error inside a task fails the whole
  // read.
  EXPECT_FALSE(parse_document_outline(R"({"version":1,"tasks":[{"id":"a",]})").has_value()) << "errors inside tasks still count";
  EXPECT_FALSE(parse_document_outline("\xEF\xBB\xBF{\"version\":1,\"tasks\":[]}").has_value());
}

// Each bad byte becomes one U+FFFD, so the cut-off two-byte tail gives two; valid bytes, é
// included, pass through unchanged.
TEST(DocumentText, LossyConversionReplacesOnlyBadBytes) {
  EXPECT_EQ(to_utf8_lossy("a\xFF" "b/é"), "a\xEF\xBF\xBD" "b/é");
  EXPECT_EQ(to_utf8_lossy("/data/\xE2\x82"), "/data/\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x8D\xB5"));
  // The four-byte sequence is well formed in shape but encodes a code point past the Unicode
  // range, so it is invalid.
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80")) << "past U+10FFFF";
}

}  // namespace
