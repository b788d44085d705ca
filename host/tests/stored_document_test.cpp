/*
 * Tests StoredDocument, which holds the data file's text, and whose text must always equal what
 * to_document_text writes for the parsed value. Documents enter either through read, which gives a
 * StoredDocument or a ReadProblem with a kind and, for unusable documents, a reason, or through
 * from_value. apply_changes then edits the task list from a change record made of kept ranges, new
 * tasks and replacement top-level members. Each test compares text() with to_document_text of the
 * equivalent whole value, so any shortcut the class takes, such as taking task text that is
 * already in stored form as it is, must give identical bytes. A last test covers
 * compact_json_text.
 */
#include "data/stored_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "data/document_text.h"

namespace ondaro::data {
namespace {

using nlohmann::json;

// Reads text that is expected to be accepted. On a refusal it records a failure with the reason
// and returns the default document, so the calling test can go on.
StoredDocument read_ok(std::string_view text) {
  auto read = StoredDocument::read(text);
  // get_if yields null unless the variant holds a ReadProblem.
  if (auto* problem = std::get_if<ReadProblem>(&read)) {
    ADD_FAILURE() << "refused: " << problem->text;
    return std::get<StoredDocument>(StoredDocument::from_value(default_document()));
  }
  // Moves the document out of the local variant instead of copying it.
  return std::move(std::get<StoredDocument>(read));
}

// Documents whose stored text has something to get right.
const char* const kDocuments[] = {
    R"({"version": 1, "tasks": []})",
    R"({"activeTaskId": null, "categories": [], "tasks": [], "version": 1})",
    R"({"version": 1, "tasks": [{"title": "b", "id": "a", "events": [{"type": "created", "timestamp": 1}], "meta": {}}]})",
    // Members on both sides of "tasks", in byte order ("Z" < "a" < "tasks" < "zeta").
    R"({"zeta": {"y": [1, {}], "x": []}, "version": 1, "a": true, "Z": "upper", "tasks": [1, "two", null, [], {}], "settings": {"globalShortcut": "Alt+Shift+R"}})",
    // Text that needs escapes, and text that must stay as it is.
    R"({"version": 1, "tasks": [{"t": "quote \" backslash \\ tab \t nl \n ctl \u0001 \u001f del \u007f — ünïcode 😀 / \u2028"}]})",
    // Numbers: integers at both ends, fractions and exponents.
    R"({"version": 1, "tasks": [{"n": [0, -0, 18446744073709551615, -9223372036854775808, 1.5, 1e300, -2.5e-7, 1.0, 100000000000000000000]}]})",
    // A lone surrogate reads as U+FFFD; a proper pair is kept.
    R"({"version": 1, "tasks": ["\ud800", "\ud83d\ude00"]})",
    // Repeated members: the last one counts, as for any JSON reader here.
    R"({"version": 1, "tasks": [1], "note": "first", "note": "second", "tasks": [{"a": 1, "a": 2}]})",
    // Odd white space between every token.
    " \n\t{ \"tasks\" :\r\n [ { \"x\" : [ 1 , 2 ] } ,\n 3 ] , \"version\"\t: 1 }\n ",
};

TEST(StoredDocument, WritesExactlyTheStoredTextOfTheWholeDocument) {
  for (const char* text : kDocuments) {
    SCOPED_TRACE(text);
    // Every sample is valid JSON, so the optional is dereferenced without a check; the expected
    // text comes from the whole-document writer.
    const json value = *parse_document_text(text);
    const std::string expected = to_document_text(value);
    EXPECT_EQ(read_ok(text).text(), expected);
    auto from_value = StoredDocument::from_value(value);
    ASSERT_TRUE(std::holds_alternative<StoredDocument>(from_value));
    EXPECT_EQ(std::get<StoredDocument>(from_value).text(), expected);
    // Reading the expected text again must give the same text, so the stored form maps to itself.
    EXPECT_EQ(read_ok(expected).text(), expected) << "the stored text reads back to itself";
    // text_size must match the length of the text.
    EXPECT_EQ(read_ok(text).text_size(), expected.size());
  }
}

// A stored file's tasks are taken as they are when they are exactly in the
// stored form; anything near it but not quite is read and written again.
TEST(StoredDocument, TasksNearTheStoredFormComeOutInIt) {
  // Each entry is either one task in the indentation it would have inside the stored file (six
  // spaces within it, four before its closing bracket) or a scalar whose spelling may or may not
  // match the writer's.
  const char* const tasks[] = {
      "{\n      \"a\": [\n        1,\n        -2,\n        \"x\\u001f\\n\"\n      ],\n      \"b\": {}\n    }",  // the form itself
      "{\n      \"b\": 1,\n      \"a\": 2\n    }",                  // members out of order
      "{\n      \"a\": 1,\n      \"a\": 2\n    }",                  // a member twice
      "{\n      \"a\": 1\n      }",                                   // indented otherwise
      "{\"a\": 1}",                                                   // on one line
      "-0", "1.0", "1e5", "0.1", "-0.0",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "\"\\u0041\"", "\"\\/\"", "\"\\u001F\"", "\"\\u000a\"", "\"\\u007f\"", "\"\\ud83d\\ude00\"", "\"\x7f\"",
      "\"\xF0\x9F\x98\x80\"", "[\n      [],\n      {}\n    ]", "[ ]", "true", "null",
  };
  for (const char* task : tasks) {
    SCOPED_TRACE(task);
    // Wraps the task in a document laid out as stored, with "tasks" before "version" and a
    // two-space indent, so only the task itself can differ from the stored form.
    const std::string text = std::string("{\n  \"tasks\": [\n    ") + task + "\n  ],\n  \"version\": 1\n}";
    const auto value = parse_document_text(text);
    ASSERT_TRUE(value.has_value());
    // Whatever the task's spelling, the result must equal a full rewrite of the parsed value.
    EXPECT_EQ(read_ok(text).text(), to_document_text(*value));
  }
  // Broken in the middle of the stored form: not JSON either way.
  for (const char* broken : {"{\n      \"a\": \n    }", "[\n      1,\n    ]", "\"\xC3\x28\"", "\"a", "01", "-"}) {
    SCOPED_TRACE(broken);
    // The broken task sits inside an otherwise stored-form document, so read must still parse it
    // rather than copy it through.
    const std::string text = std::string("{\n  \"tasks\": [\n    ") + broken + "\n  ],\n  \"version\": 1\n}";
    auto read = StoredDocument::read(text);
    ASSERT_TRUE(std::holds_alternative<ReadProblem>(read));
    // Each one is refused as not JSON, not as an unusable document.
    EXPECT_EQ(std::get<ReadProblem>(read).kind, ReadProblem::kNotJson);
  }
}

// Random documents, as the page sends them (one line) and as they are stored.
TEST(StoredDocument, RandomDocumentsComeOutAsTheWholeDocumentIsWritten) {
  // The fixed seed makes the 300 rounds the same on every run.
  std::mt19937 random(33);
  // pick(n) gives a value from 0 to n-1 by taking the generator's output modulo n.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string letters[] = {"a", "B", "id", "title", "é", "\t", "\"", "\\", "😀", "zz", "", "\x01", "\x7f"};
  std::function<json(int)> make = [&](int depth) -> json {
    // Beyond depth 3 only scalars are chosen (cases 0 to 4), which bounds the nesting; shallower
    // levels can also make arrays and objects.
    switch (depth > 3 ? pick(5) : pick(7)) {
      case 0: return nullptr;
      case 1: return pick(2) == 0;
      // The generator yields values from 0 to 2^32-1, so subtracting 2^31 spreads the integers
      // over the signed 32-bit range; for example, 0 gives -2147483648.
      case 2: return static_cast<std::int64_t>(random()) - (1LL << 31);
      // Gives doubles from -2e6 up to about 2.29e6, usually with a fractional part.
      case 3: return (static_cast<double>(random()) - 2e9) / 1e3;
      // Each string joins two pieces, which may be empty, control characters, a quote, a backslash
      // or multibyte text, so escapes and UTF-8 are exercised.
      case 4: return letters[pick(13)] + letters[pick(13)];
      case 5: {
        json array = json::array();
        for (int i = pick(4); i > 0; --i) array.push_back(make(depth + 1));
        return array;
      }
      default: {
        json object = json::object();
        // A repeated key overwrites the earlier value, so an object can end up with fewer members
        // than were picked.
        for (int i = pick(5); i > 0; --i) object[letters[pick(13)] + letters[pick(13)]] = make(depth + 1);
        return object;
      }
    }
  };
  for (int round = 0; round < 300; ++round) {
    // Every document is usable: version 1, a tasks array and one extra member.
    json document = {{"version", 1}, {"tasks", json::array()}, {"other", make(2)}};
    for (int i = pick(6); i > 0; --i) document["tasks"].push_back(make(1));
    const std::string expected = to_document_text(document);
    SCOPED_TRACE(expected);
    // dump() gives one-line JSON, as the page sends it, and read must still produce the stored
    // form.
    EXPECT_EQ(read_ok(document.dump()).text(), expected);
    EXPECT_EQ(read_ok(expected).text(), expected);
  }
}

TEST(StoredDocument, RefusesTextThatIsNotAUsableDocumentAndSaysWhy) {
  struct Case {
    std::string text;
    ReadProblem::Kind kind;
    std::string why;  // for unusable documents
  };
  // Refused cases: empty or truncated text, missing separators, trailing text, unquoted names, bad
  // escapes, an embedded NUL, a byte order mark and invalid UTF-8 are not JSON. 200 nested
  // brackets are too deep. The rest parse but break a document rule; with a repeated "tasks" the
  // last one counts.
  const Case cases[] = {
      {"", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": [1, 2)", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": [1 2]})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": [1,]})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": [{"a": }]})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": []} x)", ReadProblem::kNotJson, ""},
      {R"({"version": 1 "tasks": []})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, tasks: []})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": ["open]})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": ["\x"]})", ReadProblem::kNotJson, ""},
      {std::string(R"({"version": 1, "tasks": ["a)") + '\0' + R"("]})", ReadProblem::kNotJson, ""},
      {std::string("\xEF\xBB\xBF") + R"({"version": 1, "tasks": []})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": ["\xC3\x28"]})", ReadProblem::kNotJson, ""},
      {R"({"version": 1, "tasks": [)" + std::string(200, '[') + std::string(200, ']') + "]}", ReadProblem::kTooDeep, ""},
      {"[]", ReadProblem::kUnusable, "it is not a JSON object"},
      {"{}", ReadProblem::kUnusable, "it has no \"version\""},
      {R"({"version": 2, "tasks": []})", ReadProblem::kUnusable, "\"version\" is not the integer 1"},
      {R"({"version": 1.0, "tasks": []})", ReadProblem::kUnusable, "\"version\" is not the integer 1"},
      {R"({"version": "1", "tasks": []})", ReadProblem::kUnusable, "\"version\" is not the integer 1"},
      {R"({"version": 1})", ReadProblem::kUnusable, "it has no \"tasks\""},
      {R"({"version": 1, "tasks": {}})", ReadProblem::kUnusable, "\"tasks\" is not an array"},
      {R"({"version": 1, "tasks": [], "tasks": 3})", ReadProblem::kUnusable, "\"tasks\" is not an array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = StoredDocument::read(c.text);
    ASSERT_TRUE(std::holds_alternative<ReadProblem>(read));
    EXPECT_EQ(std::get<ReadProblem>(read).kind, c.kind);
    // Only unusable documents carry a reason to compare.
    if (c.kind == ReadProblem::kUnusable) EXPECT_EQ(std::get<ReadProblem>(read).text, c.why);
  }
}

// A minimal task record: an id and a title built from it.
json task(const std::string& id) { return {{"id", id}, {"title", "Task " + id}}; }

// Copies the given top-level members and then sets tasks to records made from the ids in order,
// replacing any tasks already among the members.
json document_of(std::initializer_list<std::string> ids, json members = {{"version", 1}}) {
  json doc = members;
  doc["tasks"] = json::array();
  for (const auto& id : ids) doc["tasks"].push_back(task(id));
  return doc;
}

// A change that keeps count tasks of the current document, starting at index from.
json keep(std::size_t from, std::size_t count) { return {{"from", from}, {"count", count}}; }
// A change that inserts the given task record.
json put(const json& record) { return {{"task", record}}; }

// A change record: the list of changes, the resulting task count, and the top-level members other
// than tasks.
json changes(json list, std::size_t count, json members = {{"version", 1}}) {
  return {{"tasks", std::move(list)}, {"count", count}, {"members", std::move(members)}};
}

TEST(StoredDocument, ChangesGiveTheSameTextAsTheWholeChangedDocument) {
  struct Case {
    const char* name;
    json changes;
    json expected;
  };
  const json settings = {{"globalShortcut", "Alt+K"}};
  const json base_members = {{"version", 1}, {"settings", settings}, {"activeTaskId", nullptr}};
  // Expected documents keep the stored settings, whatever the change members say.
  const auto with_settings = [&](json doc) {
    doc["settings"] = settings;
    return doc;
  };
  // Every case starts from tasks a, b, c, d; for example keep(0,1), a new B2 and keep(2,2) give a,
  // B2, c, d, with count 4.
  const Case cases[] = {
      {"one task replaced", changes({keep(0, 1), put(task("B2")), keep(2, 2)}, 4, base_members),
       with_settings(document_of({"a", "B2", "c", "d"}, base_members))},
      {"a task added at the end", changes({keep(0, 4), put(task("e"))}, 5, base_members),
       with_settings(document_of({"a", "b", "c", "d", "e"}, base_members))},
      {"tasks removed", changes({keep(0, 1), keep(3, 1)}, 2, base_members),
       with_settings(document_of({"a", "d"}, base_members))},
      {"all removed", changes(json::array(), 0, base_members), with_settings(document_of({}, base_members))},
      {"a kept task twice, out of order", changes({keep(3, 1), keep(0, 1), keep(0, 1)}, 3, base_members),
       with_settings(document_of({"d", "a", "a"}, base_members))},
      {"members changed; the page's settings do not count",
       changes({keep(0, 4)}, 4, {{"version", 1}, {"activeTaskId", "b"}, {"extra", {1, 2}}, {"settings", "page"}}),
       with_settings(document_of({"a", "b", "c", "d"}, {{"version", 1}, {"activeTaskId", "b"}, {"extra", {1, 2}}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh document, because apply_changes edits it in place.
    auto document = std::get<StoredDocument>(StoredDocument::from_value(with_settings(document_of({"a", "b", "c", "d"}, base_members))));
    // nullopt means the changes were accepted.
    ASSERT_EQ(document.apply_changes(c.changes), std::nullopt);
    EXPECT_EQ(document.text(), to_document_text(c.expected));
  }
}

TEST(StoredDocument, ChangesThatDoNotFitAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    json changes;
    std::string error;
  };
  // Cases run against the four-task document; for example keep(2,3) asks for indexes 2 to 4, and
  // there is no index 4.
  const Case cases[] = {
      {"range past the end", changes({keep(2, 3)}, 3), "a range of kept tasks lies outside the document"},
      {"range start past the end", changes({keep(5, 0)}, 0), "a range of kept tasks lies outside the document"},
      {"count differs", changes({keep(0, 4)}, 5), "the changed tasks do not add up to their count"},
      {"neither task nor range", changes({json{{"from", 0}}}, 0), "a change is neither a task nor a range of kept tasks"},
      {"negative range", changes({json{{"from", -1}, {"count", 1}}}, 1), "a change is neither a task nor a range of kept tasks"},
      {"item not an object", changes({1}, 1), "a change is not a JSON object"},
      {"members hold tasks", changes({keep(0, 4)}, 4, {{"version", 1}, {"tasks", json::array()}}),
       "the changes' members hold \"tasks\""},
      {"version lost", changes({keep(0, 4)}, 4, {{"version", 2}}),
       "data is not a usable document: \"version\" is not the integer 1"},
      {"no count", json{{"tasks", json::array()}, {"members", {{"version", 1}}}}, "the changes have no count of tasks"},
      {"no list", json{{"count", 0u}, {"members", {{"version", 1}}}}, "the changes have no list of tasks"},
      {"no members", json{{"tasks", json::array()}, {"count", 0u}}, "the changes have no members"},
      {"not an object", json::array(), "the changes are not a JSON object"},
  };
  const json original = document_of({"a", "b", "c", "d"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = std::get<StoredDocument>(StoredDocument::from_value(original));
    // Each error text is matched exactly; the version case shows that the member check reports the
    // usable-document reason after a "data is not a usable document: " prefix.
    EXPECT_EQ(document.apply_changes(c.changes), std::optional<std::string>(c.error));
    // A refused change must leave the text exactly as it was.
    EXPECT_EQ(document.text(), to_document_text(original));
  }
}

TEST(StoredDocument, CompactTextDropsOnlyTheSpaceBetweenTokens) {
  // Spaces, newlines, a tab and a CR sit both between tokens and inside strings. Only the ones
  // between tokens may go, and the escaped quote must not end the string early.
  std::string text = "{\n  \"a b\": [\n    1,\n    \"x \\\" \\\\ \\n y\"\n  ],\t\"c\" : { }\r\n}";
  compact_json_text(text);
  EXPECT_EQ(text, R"({"a b":[1,"x \" \\ \n y"],"c":{}})");
  // The compacted text must still parse to the same value.
  EXPECT_EQ(json::parse(text), json::parse(R"({"a b": [1, "x \" \\ \n y"], "c": {}})"));
}

}  // namespace
}  // namespace ondaro::data
