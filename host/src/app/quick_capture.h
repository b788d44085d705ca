#pragma once
// "ondaro --new TITLE [--in 20m | --at 14:30] [--project NAME] [--first-step TEXT]":
// reading the options and checking them before anything starts, so that bad
// input is refused with a clear message and nothing is created. Free of any
// toolkit; the page creates the task by its own rules.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ondaro {

// The limits of the window's own fields, counted as the page counts them
// (UTF-16 code units).
inline constexpr std::size_t kTitleMaxLength = 120;
inline constexpr std::size_t kFirstStepMaxLength = 100;
inline constexpr std::size_t kProjectNameMaxLength = 28;
// The longest delay the window accepts anywhere: 366 days.
inline constexpr std::int64_t kMaxDelayMinutes = 366LL * 24 * 60;

// A delay such as "20m", "1h30m", "1h 30m", "2h", "45min" or a bare "90"
// (minutes): whole minutes, or a text saying what is wrong with it.
std::variant<std::int64_t, std::string> parse_delay(std::string_view text);

struct ClockTime {
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

// "14:30", "9:05", "2:30pm", "2pm", "12am": the time of day, or a text
// saying what is wrong with it.
std::variant<ClockTime, std::string> parse_clock_time(std::string_view text);

// The next instant (ms since the epoch, local time) at which the clock reads
// `time`, strictly after `now_ms`: today's when it is still ahead, else
// tomorrow's.
std::int64_t next_clock_time(std::int64_t now_ms, ClockTime time);

// Length as the page's text fields count it: UTF-16 code units.
std::size_t utf16_length(std::string_view utf8);

// What a capture asks the running copy to do.
struct QuickCapture {
  std::string title;  // trimmed; empty: just open the compose flow
  std::optional<std::int64_t> delay_minutes;  // --in
  std::optional<ClockTime> at;                // --at
  std::string project;                        // trimmed; empty: none
  std::string first_step;                     // trimmed; empty: none

  bool has_time() const { return delay_minutes.has_value() || at.has_value(); }
};

// The capture options among `args` (the program's arguments without its
// name); nullopt when there are none. A bad value gives a message that names
// the option and says what is wrong.
struct CaptureRead {
  std::optional<QuickCapture> capture;
  std::string error;  // non-empty: refused
};
CaptureRead read_capture_args(std::span<const std::string_view> args);

// Whether `arg` is one of the capture options (or one with its value
// attached, "--in=20m"), and whether it takes the next argument as its value.
bool is_capture_option(std::string_view arg, bool& takes_value);

// The request as the page takes it: {"title", "delayMinutes" or "startAt",
// "project", "firstStep"}; the start instant of --at is worked out here, at
// the moment of the request, from `now_ms`.
nlohmann::json capture_request(const QuickCapture& capture, std::int64_t now_ms);

}  // namespace ondaro
