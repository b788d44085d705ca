/*
 * Tests for reading the timetable the page hands the host and for the bridge commands that pass it
 * on. read_page_timetable checks a JSON object member by member (wakeAt, then the tray list of
 * text changes, then carry) and answers either a PageTimetable or one refusal message that starts
 * with the command name and names the offending member. tray_texts_at and next_tray_change then
 * pick the texts in force and the next change for a given time. The bridge's hand_over_timetable,
 * take_page_carry and page_ready commands are checked against a fake PageLife that records what
 * reaches it.
 */
#include "bridge/page_timetable.h"

#include <gtest/gtest.h>

#include <ostream>

#include "bridge/command_bridge.h"
#include "bridge_parts.h"

namespace ondaro::bridge {
namespace {

using nlohmann::json;

// One refusal case: the timetable as JSON text and the exact message expected for it.
struct BadTimetable {
  std::string timetable;
  std::string error;
};

// Lets a failing case be named by its JSON input instead of raw bytes.
void PrintTo(const BadTimetable& c, std::ostream* os) { *os << c.timetable; }

class BadTimetables : public ::testing::TestWithParam<BadTimetable> {};

// The first argument is the command name that each message starts with; a refusal is the string
// alternative of the result.
TEST_P(BadTimetables, AreRefusedNamingTheMember) {
  auto read = read_page_timetable("hand_over_timetable", json::parse(GetParam().timetable));
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), GetParam().error);
}

// A valid tray entry, so a case can reach a later member's check with a good tray.
constexpr const char* kEntry = R"({"at": 5, "tooltip": "t", "statusLabel": "s"})";

// The cases show the order of checks: wakeAt before tray, and tray before carry, so the last case
// needs a valid tray to reach carry. A number too large for a time (1e300) is refused like a
// string, and an empty tray is refused because it must hold the texts in force now.
INSTANTIATE_TEST_SUITE_P(
    Members, BadTimetables,
    ::testing::Values(
        BadTimetable{"[]", "hand_over_timetable: argument \"timetable\" must be an object"},
        BadTimetable{R"({"tray": [], "carry": {}})", "hand_over_timetable: argument \"timetable.wakeAt\" is missing"},
        BadTimetable{R"({"wakeAt": "soon", "tray": [], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.wakeAt\" must be a time in ms or null"},
        BadTimetable{R"({"wakeAt": 1e300, "tray": [], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.wakeAt\" must be a time in ms or null"},
        BadTimetable{R"({"wakeAt": null, "tray": {}, "carry": {}})",
                     "hand_over_timetable: argument \"timetable.tray\" must be a list"},
        BadTimetable{R"({"wakeAt": null, "tray": [], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.tray\" must hold the texts in force now"},
        BadTimetable{R"({"wakeAt": null, "tray": [7], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.tray[0]\" must be an object"},
        BadTimetable{R"({"wakeAt": null, "tray": [{"tooltip": "t", "statusLabel": "s"}], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.tray[0].at\" must be a time in ms"},
        BadTimetable{R"({"wakeAt": null, "tray": [{"at": 9, "tooltip": "t", "statusLabel": "s"},
                                                   {"at": 5, "tooltip": "t", "statusLabel": "s"}], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.tray[1].at\" is before the change above it"},
        BadTimetable{R"({"wakeAt": null, "tray": [{"at": 5, "tooltip": 1, "statusLabel": "s"}], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.tray[0].tooltip\" must be text"},
        BadTimetable{R"({"wakeAt": null, "tray": [{"at": 5, "tooltip": "t"}], "carry": {}})",
                     "hand_over_timetable: argument \"timetable.tray[0].statusLabel\" must be text"},
        BadTimetable{std::string(R"({"wakeAt": null, "tray": [)") + kEntry + "], \"carry\": []}",
                     "hand_over_timetable: argument \"timetable.carry\" must be an object"}));

// kMaxTrayChanges + 1 entries, one past the limit; the expected message fixes that limit at 2000.
TEST(PageTimetable, TooManyChangesAreRefused) {
  json timetable = {{"wakeAt", nullptr}, {"tray", json::array()}, {"carry", json::object()}};
  for (std::size_t i = 0; i <= kMaxTrayChanges; ++i) timetable["tray"].push_back(json::parse(kEntry));
  auto read = read_page_timetable("c", timetable);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), "c: argument \"timetable.tray\" holds more than 2000 changes");
}

// wakeAt 3000.7 reads as 3000, so fractions of a millisecond are dropped; carry is kept as the
// JSON given.
TEST(PageTimetable, TheTextsInForceAreTheLastChangeAtOrBeforeNow) {
  auto read = read_page_timetable("c", json::parse(R"({"wakeAt": 3000.7, "carry": {"a": [1]},
      "tray": [{"at": 1000, "tooltip": "one", "statusLabel": "1"}, {"at": 2000, "tooltip": "two", "statusLabel": "2"}]})"));
  ASSERT_TRUE(std::holds_alternative<PageTimetable>(read)) << std::get<std::string>(read);
  const auto& timetable = std::get<PageTimetable>(read);
  EXPECT_EQ(timetable.wake_at, 3000);
  EXPECT_EQ(timetable.carry, json::parse(R"({"a": [1]})"));
  struct Case {
    std::int64_t now;
    const char* tooltip;
    std::optional<std::int64_t> next;
  };
  // Traced: at 500, before the first change, the first entry's texts still apply and the next
  // change is 1000; at exactly 1000 the next is 2000, so a change counts as next only when
  // strictly after now; from 2000 on nothing follows.
  for (const Case& c : {Case{500, "one", 1000}, Case{1000, "one", 2000}, Case{1999, "one", 2000},
                        Case{2000, "two", std::nullopt}, Case{99999, "two", std::nullopt}}) {
    EXPECT_EQ(tray_texts_at(timetable, c.now).tooltip, c.tooltip) << c.now;
    EXPECT_EQ(next_tray_change(timetable, c.now), c.next) << c.now;
  }
}

// What the bridge hands on to the page's life.
class FakePageLife : public PageLife {
 public:
  // Every timetable handed over, in order.
  std::vector<PageTimetable> handed;
  int ready = 0;
  void hand_over(PageTimetable timetable) override { handed.push_back(std::move(timetable)); }
  // Answers a null JSON value until something is handed over, which the bridge shows as "null".
  json take_carry() const override { return handed.empty() ? json() : handed.back().carry; }
  void page_ready() override { ++ready; }
};

class PageLifeCommands : public ::testing::Test, protected testing::BridgeParts {
 protected:
  FakePageLife life;
  // Services are positional with this fake life last; the nullptr slots are services these tests
  // never reach, and the other parts come from testing::BridgeParts.
  CommandBridge bridge{state, Services{store, window, tray, notifier, nullptr, nullptr, nullptr, nullptr, nullptr, &life}};
};

// A round trip: the carry handed over with the timetable is what take_page_carry later answers.
TEST_F(PageLifeCommands, CarryTheTimetableAndTheCarryBackAndTellWhenThePageIsReady) {
  EXPECT_EQ(bridge.dispatch("take_page_carry", json::object()).result_json, "null") << "a fresh start has none";
  const json timetable = json::parse(R"({"wakeAt": null, "tray": [{"at": 1, "tooltip": "Ondaro — Idle",
      "statusLabel": "Idle"}], "carry": {"frame": {"tab": "stats"}}})");
  auto outcome = bridge.dispatch("hand_over_timetable", {{"timetable", timetable}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  ASSERT_EQ(life.handed.size(), 1u);
  EXPECT_EQ(life.handed[0].tray[0].tooltip, "Ondaro — Idle");
  EXPECT_EQ(json::parse(bridge.dispatch("take_page_carry", json::object()).result_json), timetable["carry"]);
  EXPECT_TRUE(bridge.dispatch("page_ready", json::object()).ok);
  EXPECT_EQ(life.ready, 1);
}

// A missing argument and a bad member give different messages, and neither reaches hand_over; a
// missing tray reads as "must be a list".
TEST_F(PageLifeCommands, ABadTimetableIsRefusedAndNothingIsHandedOn) {
  auto missing = bridge.dispatch("hand_over_timetable", json::object());
  EXPECT_EQ(missing.error, "hand_over_timetable: missing argument \"timetable\"");
  auto bad = bridge.dispatch("hand_over_timetable", {{"timetable", {{"wakeAt", nullptr}}}});
  EXPECT_EQ(bad.error, "hand_over_timetable: argument \"timetable.tray\" must be a list");
  EXPECT_TRUE(life.handed.empty());
}

}  // namespace
}  // namespace ondaro::bridge
