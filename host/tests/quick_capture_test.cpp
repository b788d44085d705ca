/*
 * Tests for reading the quick-capture command line and the values it carries. parse_delay turns
 * text into whole minutes between 1 minute and 366 days, and parse_clock_time turns text into an
 * hour and minute; both answer a refusal string otherwise. next_clock_time resolves a clock time
 * in the local zone, which InZone pins through TZ. scan_start_args joins these into StartOptions,
 * and capture_request turns an accepted capture into the JSON the page receives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/quick_capture.h"
#include "app/start_options.h"

namespace ondaro {
namespace {

// minutes 0 marks a refusal; says is a piece of its message.
struct DelayCase {
  std::string_view text;
  std::int64_t minutes;  // 0: refused
  std::string_view says = "";  // part of the refusal
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class Delays : public ::testing::TestWithParam<DelayCase> {};

TEST_P(Delays, ReadAsWholeMinutesOrRefusedWithTheReason) {
  const auto& c = GetParam();
  auto read = parse_delay(c.text);
  if (c.minutes > 0) {
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<std::int64_t>(read), c.minutes);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << std::get<std::int64_t>(read);
    EXPECT_NE(std::get<std::string>(read).find(c.says), std::string::npos) << std::get<std::string>(read);
  }
}

// Traced: "1h30" reads a bare trailing number as minutes (90), units ignore case, spaces around
// and between parts are allowed. 8784h is exactly 366 days (527040 minutes) and is accepted, while
// 527041m is one over. Ten digits of minutes are refused as not a delay, yet nine digits of hours
// reach the range check. Hours must come first and once, with no seconds, decimals or sign.
INSTANTIATE_TEST_SUITE_P(
    Forms, Delays,
    ::testing::Values(DelayCase{"20m", 20}, DelayCase{"1h30m", 90}, DelayCase{"1h 30m", 90}, DelayCase{"2h", 120},
                      DelayCase{"90", 90}, DelayCase{"45min", 45}, DelayCase{"1H", 60}, DelayCase{" 5m ", 5},
                      DelayCase{"1h30", 90}, DelayCase{"1m", 1}, DelayCase{"8784h", 366 * 24 * 60},
                      // Out of range.
                      DelayCase{"0m", 0, "at least 1 minute"}, DelayCase{"0h0m", 0, "at least 1 minute"},
                      DelayCase{"99999h", 0, "at most 366 days"}, DelayCase{"527041m", 0, "at most 366 days"},
                      DelayCase{"999999999h", 0, "at most 366 days"},
                      // Not a delay at all.
                      DelayCase{"", 0, "empty"}, DelayCase{"soon", 0, "not a delay"}, DelayCase{"20s", 0, "not a delay"},
                      DelayCase{"-5m", 0, "not a delay"}, DelayCase{"30m1h", 0, "not a delay"},
                      DelayCase{"1h2h", 0, "not a delay"}, DelayCase{"1.5h", 0, "not a delay"},
                      DelayCase{"1234567890m", 0, "not a delay"}));

// hour -1 marks a refusal.
struct ClockCase {
  std::string_view text;
  int hour;  // -1: refused
  int minute = 0;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ClockTimes : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTimes, ReadAsAnHourAndMinuteOrRefused) {
  const auto& c = GetParam();
  auto read = parse_clock_time(c.text);
  if (c.hour < 0) {
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find("not a time of day"), std::string::npos);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<ClockTime>(read)) << std::get<std::string>(read);
  EXPECT_EQ(std::get<ClockTime>(read).hour, c.hour);
  EXPECT_EQ(std::get<ClockTime>(read).minute, c.minute);
}

// 12am reads as hour 0 and 12:15pm as 12; 13pm and 0am are refused. Minutes need two digits, a
// bare hour needs am or pm, and seconds are refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, ClockTimes,
    ::testing::Values(ClockCase{"14:30", 14, 30}, ClockCase{"9:05", 9, 5}, ClockCase{"00:00", 0, 0},
                      ClockCase{"23:59", 23, 59}, ClockCase{"2:30pm", 14, 30}, ClockCase{"2:30 PM", 14, 30},
                      ClockCase{"2pm", 14, 0}, ClockCase{"12am", 0, 0}, ClockCase{"12:15pm", 12, 15},
                      ClockCase{"14.30", 14, 30}, ClockCase{"25:00", -1}, ClockCase{"24:00", -1},
                      ClockCase{"14:60", -1}, ClockCase{"14", -1}, ClockCase{"14:3", -1}, ClockCase{"13pm", -1},
                      ClockCase{"0am", -1}, ClockCase{"noon", -1}, ClockCase{"", -1}, ClockCase{"14:30:00", -1},
                      ClockCase{"123:00", -1}));

// Local time in a zone given for the test, restored afterwards.
class InZone {
 public:
  // tzset makes the C library's local-time calls use the new TZ at once.
  explicit InZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts back the saved TZ, or removes it when there was none.
  ~InZone() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was unset on entry.
  std::optional<std::string> old_;
};

TEST(NextClockTime, TodayWhileAheadElseTomorrowAlsoAcrossAChangeOfDaylightSavingTime) {
  InZone utc("UTC");
  constexpr std::int64_t day = 24LL * 3600 * 1000;
  const std::int64_t midnight = 1714521600000;  // 2024-05-01 00:00 UTC
  const std::int64_t at_14_12_40 = midnight + (14 * 3600 + 12 * 60 + 40) * 1000LL;
  // Traced: now is 14:12:40 and 14:30 is still ahead, so the answer is midnight + 52,200,000 ms
  // the same day; 9:00 has passed, so it is one day plus 9 hours on.
  EXPECT_EQ(next_clock_time(at_14_12_40, {14, 30}), midnight + (14 * 60 + 30) * 60000LL);
  EXPECT_EQ(next_clock_time(at_14_12_40, {9, 0}), midnight + day + 9 * 3600000LL);
  // The very minute now: the next day's.
  EXPECT_EQ(next_clock_time(midnight + (14 * 60 + 30) * 60000LL, {14, 30}), midnight + day + (14 * 60 + 30) * 60000LL);
  {
    // Berlin moved its clocks on 2024-03-31 at 02:00 to 03:00: 09:00 on
    // that day is 07:00 UTC, not 08:00.
    InZone berlin("Europe/Berlin");
    const std::int64_t evening_before = 1711828800000;  // 2024-03-30 20:00 UTC, 21:00 in Berlin
    EXPECT_EQ(next_clock_time(evening_before, {9, 0}), 1711868400000);  // 2024-03-31 07:00 UTC
  }
}

// error empty means accepted; delay 0 means no --in; at tells whether --at was given.
struct ArgsCase {
  std::vector<std::string_view> args;
  std::string_view error;  // part of the message; empty: accepted
  std::string_view title = "";
  std::int64_t delay = 0;
  bool at = false;
};

void PrintTo(const ArgsCase& c, std::ostream* os) {
  for (auto a : c.args) *os << " '" << a << "'";
}

class CaptureArgs : public ::testing::TestWithParam<ArgsCase> {};

// A refused line leaves no capture at all, not a partial one.
TEST_P(CaptureArgs, AreReadWholeOrRefusedWithExitTwo) {
  const auto& c = GetParam();
  const StartOptions options = scan_start_args(c.args);
  if (!c.error.empty()) {
    EXPECT_EQ(options.request, StartRequest::refuse);
    EXPECT_FALSE(options.capture);
    EXPECT_NE(options.error.find(c.error), std::string::npos) << options.error;
    return;
  }
  ASSERT_EQ(options.request, StartRequest::run) << options.error;
  ASSERT_TRUE(options.capture);
  EXPECT_EQ(options.capture->title, c.title);
  EXPECT_EQ(options.capture->delay_minutes.value_or(0), c.delay);
  EXPECT_EQ(options.capture->at.has_value(), c.at);
  // A task with a time starts a copy hidden; without one the window shows.
  EXPECT_EQ(options.hidden, c.delay > 0 || c.at);
}

// Kept alive for the whole run: the cases hold views of them.
const std::string long_title(121, 'x'), long_project(29, 'p'), long_step(101, 's');
// Exactly at the 120 limit, so it must be accepted where the 121-character title is refused.
const std::string fitting_title(120, 'x');
// 60 emoji are 120 UTF-16 units, as the window's field counts them; 61 are too many.
std::string emoji(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "\xF0\x9F\x8C\xB1";
  return text;
}
const std::string sixty_emoji = emoji(60), sixty_one_emoji = emoji(61);

// Titles are trimmed ("  Call Sam  " becomes "Call Sam"). A bare --new is accepted with an empty
// title, and an unknown option after it is ignored, but an explicit blank title is refused, and so
// is --new followed straight by --in. --in and --at exclude each other, --in needs --new, and an
// export cannot come with --new.
INSTANTIATE_TEST_SUITE_P(
    Lines, CaptureArgs,
    ::testing::Values(
        ArgsCase{{"--new", "Write the intro", "--in", "20m"}, "", "Write the intro", 20},
        ArgsCase{{"--new=Write the intro", "--in=1h30m"}, "", "Write the intro", 90},
        ArgsCase{{"--new", "  Call Sam  ", "--at", "14:30"}, "", "Call Sam", 0, true},
        ArgsCase{{"--new", "Plan", "--project", "Work", "--first-step", "Open the doc"}, "", "Plan"},
        ArgsCase{{"--new"}, "", ""},
        ArgsCase{{"--new", "--bogus"}, "", ""},
        ArgsCase{{"--new", fitting_title}, "", fitting_title},
        ArgsCase{{"--new", sixty_emoji}, "", sixty_emoji},
        ArgsCase{{"--new", "Write", "--in", "0m"}, "at least 1 minute"},
        ArgsCase{{"--new", "Write", "--in", "99999h"}, "at most 366 days"},
        ArgsCase{{"--new", "Write", "--at", "25:00"}, "not a time of day"},
        ArgsCase{{"--new", ""}, "the title is empty"},
        ArgsCase{{"--new", "   "}, "the title is empty"},
        ArgsCase{{"--new", long_title}, "121 characters long; at most 120"},
        ArgsCase{{"--new", sixty_one_emoji}, "122 characters long; at most 120"},
        ArgsCase{{"--new", "a\nb"}, "one line"},
        ArgsCase{{"--new", "\xC3"}, "not valid UTF-8"},
        ArgsCase{{"--new", "Write", "--in", "20m", "--at", "14:30"}, "not both"},
        ArgsCase{{"--new", "Write", "--in"}, "--in needs a value"},
        ArgsCase{{"--new", "--in", "20m"}, "needs a title"},
        ArgsCase{{"--in", "20m"}, "goes with --new"},
        ArgsCase{{"--new", "Write", "--project", long_project}, "at most 28"},
        ArgsCase{{"--new", "Write", "--project", " "}, "the name is empty"},
        ArgsCase{{"--new", "Write", "--first-step", long_step}, "at most 100"},
        ArgsCase{{"--new", "Write", "--export", "out.json"}, "go apart"}));

// Traced: now is 01:00 UTC and 14:30 is ahead, so startAt is midnight + 52,200,000 =
// 1714573800000. Empty project and first step are left out, and a delay goes out as delayMinutes
// with no startAt, so now does not matter there.
TEST(CaptureRequest, CarriesWhatThePageNeedsAndWorksOutTheStartOfAt) {
  InZone utc("UTC");
  QuickCapture capture{"Write", std::nullopt, ClockTime{14, 30}, "Work", "Open the doc"};
  const std::int64_t midnight = 1714521600000;
  const auto request = capture_request(capture, midnight + 3600000);
  EXPECT_EQ(request, nlohmann::json::parse(R"({"title": "Write", "startAt": 1714573800000, "project": "Work",
                                                "firstStep": "Open the doc"})"));
  QuickCapture in{"Write", 20, std::nullopt, "", ""};
  EXPECT_EQ(capture_request(in, 0), nlohmann::json::parse(R"({"title": "Write", "delayMinutes": 20})"));
}

// An export needs a non-empty file, only one export is allowed per line, and --help wins over an
// export given before it.
TEST(ExportArgs, NeedAFileAndComeOneAtATime) {
  using R = StartRequest;
  const std::vector<std::pair<std::vector<std::string_view>, R>> cases = {
      {{"--export", "out.json"}, R::export_json},
      {{"--export=out.json"}, R::export_json},
      {{"--export-csv", "done.csv"}, R::export_csv},
      {{"--export"}, R::refuse},
      {{"--export="}, R::refuse},
      {{"--export", "a.json", "--export-csv", "b.csv"}, R::refuse},
      {{"--export", "out.json", "--help"}, R::help},
  };
  for (const auto& [args, request] : cases) {
    const StartOptions options = scan_start_args(args);
    EXPECT_EQ(options.request, request) << args.front() << " " << options.error;
    if (request == R::export_json) {
      EXPECT_EQ(options.export_path, "out.json");
    }
  }
}

}  // namespace
}  // namespace ondaro
