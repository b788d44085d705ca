/*
 * Tests parse_bridge_message, which turns one text from the view into a command call, a window
 * operation or a save part, or into an error sentence. The result is a variant: a BridgeMessage,
 * itself a variant of those three kinds, or a std::string when refused. The rejection table fixes
 * each error sentence. Separate tests cover the size and depth limits, NUL bytes inside the text
 * and lone UTF-16 surrogate escapes.
 */
#include "bridge/bridge_message.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ondaro::bridge {
namespace {

// Wraps inner in `depth` pairs of brackets, so nested(2) is "[[1]]"; each pair adds one nesting
// level.
std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(BridgeMessage, ReadsACommandAndItsArguments) {
  auto parsed = parse_bridge_message(R"({"command":"save_data","args":{"data":{"version":1}}})");
  ASSERT_TRUE(std::holds_alternative<BridgeMessage>(parsed));
  // The outer std::get takes the BridgeMessage out of the result, and the inner one takes the
  // CommandCall out of that.
  const auto& call = std::get<CommandCall>(std::get<BridgeMessage>(parsed));
  EXPECT_EQ(call.command, "save_data");
  EXPECT_EQ(call.args, nlohmann::json::parse(R"({"data":{"version":1}})"));
}

TEST(BridgeMessage, MissingArgumentsAreAnEmptyObject) {
  auto parsed = parse_bridge_message(R"({"command":"load_data"})");
  ASSERT_TRUE(std::holds_alternative<BridgeMessage>(parsed));
  // A command without "args" gets an empty object, not null.
  EXPECT_EQ(std::get<CommandCall>(std::get<BridgeMessage>(parsed)).args, nlohmann::json::object());
}

TEST(BridgeMessage, ReadsAWindowOperation) {
  auto parsed = parse_bridge_message(R"({"windowOperation":"startDragging"})");
  ASSERT_TRUE(std::holds_alternative<BridgeMessage>(parsed));
  EXPECT_EQ(std::get<WindowOperation>(std::get<BridgeMessage>(parsed)).name, "startDragging");
}

TEST(BridgeMessage, ReadsASavePart) {
  // savePart holds the save number, this part's index and the part count, while its text sits
  // beside savePart at the top level.
  auto parsed = parse_bridge_message(R"({"savePart":{"save":3,"index":1,"count":4},"text":"\"tasks\":["})");
  ASSERT_TRUE(std::holds_alternative<BridgeMessage>(parsed));
  const auto& part = std::get<SavePart>(std::get<BridgeMessage>(parsed));
  EXPECT_EQ(part.save, 3u);
  EXPECT_EQ(part.index, 1u);
  EXPECT_EQ(part.count, 4u);
  EXPECT_EQ(part.text, R"("tasks":[)");
}

struct Rejected {
  std::string text;
  std::string error;
};

void PrintTo(const Rejected& c, std::ostream* os) { *os << c.error; }

class RejectedMessages : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedMessages, FailWithAText) {
  auto parsed = parse_bridge_message(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_EQ(std::get<std::string>(parsed), GetParam().error);
}

// A save part is refused as a whole when its text is missing, its index is negative or savePart is
// not an object. In the last row, kMaxNestingDepth levels under "data" add to the envelope and
// args levels, which takes the message over the limit.
INSTANTIATE_TEST_SUITE_P(
    Envelope, RejectedMessages,
    ::testing::Values(Rejected{"", "bridge message is not valid JSON"},
                      Rejected{"{\"command\":\"load_data\"", "bridge message is not valid JSON"},
                      Rejected{"[\"load_data\"]", "bridge message is not a JSON object"},
                      Rejected{"{\"args\":{}}", "bridge message names no command"},
                      Rejected{"{\"command\":7}", "bridge message names no command"},
                      Rejected{"{\"windowOperation\":true}", "bridge message has a window operation that is not text"},
                      Rejected{R"({"savePart":{"save":1,"index":0,"count":1}})",
                               "bridge message has a save part without its number, place, count or text"},
                      Rejected{R"({"savePart":{"save":1,"index":-1,"count":1},"text":""})",
                               "bridge message has a save part without its number, place, count or text"},
                      Rejected{R"({"savePart":[1,0,1],"text":""})",
                               "bridge message has a save part without its number, place, count or text"},
                      Rejected{"{\"command\":\"save_data\",\"args\":{\"data\":" + nested(kMaxNestingDepth) + "}}",
                               "bridge message is nested too deeply"}));

// With nested(kMaxNestingDepth - 2) the message is exactly kMaxNestingDepth levels deep and is
// accepted, while the table's nested(kMaxNestingDepth) case is refused.
TEST(BridgeMessage, AcceptsDocumentsUpToTheDepthLimit) {
  // The envelope and the args object take two levels.
  auto text = "{\"command\":\"save_data\",\"args\":{\"data\":" + nested(kMaxNestingDepth - 2) + "}}";
  EXPECT_TRUE(std::holds_alternative<BridgeMessage>(parse_bridge_message(text)));
}

TEST(BridgeMessage, RefusesOversizedMessagesBeforeParsing) {
  std::string text = "{\"command\":\"save_data\",\"args\":{\"data\":\"";
  // The kMaxMessageBytes copies of x alone fill the limit, so with the envelope the text is over
  // it, and the answer is the size error.
  text.append(kMaxMessageBytes, 'x');
  text += "\"}}";
  auto parsed = parse_bridge_message(text);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_EQ(std::get<std::string>(parsed), "bridge message is too large");
}

TEST(BridgeMessage, ReadsTheWholeTextNulBytesIncluded) {
  using namespace std::string_literals;
  // The s suffix keeps each NUL inside the std::string. Every text fails as invalid JSON, so the
  // parser reads the full length rather than stopping at the first NUL.
  for (const std::string& text : {R"({"command":"load_data"})" + "\0"s, R"({"command":"load_data"})" + "\0{\"x\":1}"s,
                                  R"({"command":"load_)" + "\0"s + R"(data"})"}) {
    auto parsed = parse_bridge_message(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << ::testing::PrintToString(text);
    EXPECT_EQ(std::get<std::string>(parsed), "bridge message is not valid JSON");
  }
}

// A lone surrogate in one title must not make the whole document unsavable.
TEST(BridgeMessage, LoneSurrogateEscapesBecomeReplacementCharacters) {
  auto parsed = parse_bridge_message(
      R"({"command":"save_data","args":{"data":{"version":1,"tasks":[{"title":"Tea \ud83c","note":"\udf75 \ud83c\udf75"}]}}})");
  ASSERT_TRUE(std::holds_alternative<BridgeMessage>(parsed));
  const auto& task = std::get<CommandCall>(std::get<BridgeMessage>(parsed)).args["data"]["tasks"][0];
  EXPECT_EQ(task["title"], "Tea \uFFFD");
  EXPECT_EQ(task["note"], "\uFFFD \U0001F375");
}

TEST(BridgeMessage, VeryDeepNestingIsRefusedWithoutBuildingIt) {
  // 100000 levels is far over the limit, and the refusal uses the same depth sentence as a message
  // one level over.
  auto text = "{\"command\":\"save_data\",\"args\":{\"data\":{\"version\":1,\"tasks\":" + nested(100000) + "}}}";
  auto parsed = parse_bridge_message(text);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_EQ(std::get<std::string>(parsed), "bridge message is nested too deeply");
}

}  // namespace
}  // namespace ondaro::bridge
