/*
 * Reads the options of a quick capture from the command line, checks each value and turns the
 * result into a JSON request. read_capture_args first collects the raw value of each option, then
 * checks them together: text through check_text (valid UTF-8, trimmed, one line, length in UTF-16
 * units), delays through parse_delay and times of day through parse_clock_time. Every refusal is
 * returned as a message that names the option; nothing throws. capture_request then turns a time
 * of day into the next epoch millisecond at which it falls.
 */
#include "app/quick_capture.h"

#include <cctype>
#include <ctime>

namespace ondaro {
namespace {

constexpr std::string_view kSpaces = " \t\n\r\f\v";

// An all-space text gives an empty view; otherwise the range runs from the first to the last
// non-space, both included, so "  ab " gives first 2, last 3, "ab".
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpaces);
  return text.substr(first, last - first + 1);
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast keeps bytes above 0x7F from reaching tolower as negative values; in the default C
  // locale only A to Z change, so UTF-8 bytes pass through untouched.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at `at` (at most 9, so no overflow); false without any.
bool read_number(std::string_view text, std::size_t& at, std::int64_t& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && is_digit(text[at])) {
    // A tenth digit refuses the whole number rather than stopping there, so "1234567890" is an
    // error, not the prefix "123456789".
    if (at - start >= 9) return false;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start;
}

// Counts the code points of valid UTF-8, each above U+FFFF as two; nullopt
// for text that is not UTF-8.
std::optional<std::size_t> utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    // The lead byte sets the length and the payload bits, e.g. 0xC3 gives length 2 and point 0x03.
    // A stray continuation byte (10xxxxxx) or 0xF8 and above falls through to the refusal.
    if (c < 0x80) length = 1, point = c;
    else if ((c & 0xE0) == 0xC0) length = 2, point = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) length = 3, point = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) length = 4, point = c & 0x07;
    else return std::nullopt;
    // A sequence cut off at the end of the text is refused before any byte past the end is read.
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0 with length 2, which is below 0x80 and so is refused as
    // overlong.
    if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
    // Counts as a JavaScript string length would: U+1F600 counts as 2 units, "é" as 1.
    units += point > 0xFFFF ? 2 : 1;
    i += length;
  }
  return units;
}

bool has_control_character(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

// A text option's value: trimmed, UTF-8, one line, within `limit`.
std::optional<std::string> check_text(std::string_view option, std::string_view value, std::size_t limit,
                                      std::string& out) {
  // The whole value is checked before trimming. Trimming removes only ASCII bytes from the ends of
  // valid UTF-8, so the count of the trimmed text below cannot come back empty.
  const auto units = utf16_units(value);
  if (!units) return std::string(option) + ": the text is not valid UTF-8";
  const std::string_view trimmed = trim(value);
  // The check runs on the trimmed text: a trailing newline or tab is trimmed away, while an inner
  // one (or DEL, 0x7F) refuses the value.
  if (has_control_character(trimmed)) return std::string(option) + ": the text must be one line, without control characters";
  const auto length = *utf16_units(trimmed);
  if (length > limit)
    return std::string(option) + ": the text is " + std::to_string(length) + " characters long; at most " +
           std::to_string(limit) + " fit";
  // `out` is written only when every check has passed.
  out = std::string(trimmed);
  return std::nullopt;
}

enum class Option { none, new_task, in, at, project, first_step };

Option option_named(std::string_view name) {
  if (name == "--new") return Option::new_task;
  if (name == "--in") return Option::in;
  if (name == "--at") return Option::at;
  if (name == "--project") return Option::project;
  if (name == "--first-step") return Option::first_step;
  return Option::none;
}

}  // namespace

// Text that is not valid UTF-8 is counted in bytes instead.
std::size_t utf16_length(std::string_view utf8) { return utf16_units(utf8).value_or(utf8.size()); }

std::variant<std::int64_t, std::string> parse_delay(std::string_view text) {
  // Terms are read as a number, then a unit, with spaces allowed between them. "1h30m" gives 60
  // and then 90. "45" alone counts as minutes. "30 2h" is refused, because a bare number counts as
  // minutes only at the end of the text.
  const std::string word = lower(trim(text));
  const std::string shape = "write it like 20m, 1h30m or 2h";
  if (word.empty()) return "the delay is empty; " + shape;
  std::int64_t total = 0;
  std::size_t at = 0;
  bool seen_hours = false, seen_minutes = false;
  while (at < word.size()) {
    std::int64_t number = 0;
    if (!read_number(word, at, number)) return "\"" + std::string(trim(text)) + "\" is not a delay; " + shape;
    while (at < word.size() && word[at] == ' ') ++at;
    // The unit: hours or minutes; a bare number at the end is minutes.
    std::string unit;
    while (at < word.size() && std::isalpha(static_cast<unsigned char>(word[at]))) unit += word[at++];
    while (at < word.size() && word[at] == ' ') ++at;
    const bool hours = unit == "h" || unit == "hr" || unit == "hrs" || unit == "hour" || unit == "hours";
    const bool minutes = unit == "m" || unit == "min" || unit == "mins" || unit == "minute" || unit == "minutes" ||
                         (unit.empty() && at == word.size());
    // Refuses an unknown unit, a second hours or minutes term, and hours after minutes, so "30m1h"
    // is not a delay.
    if ((!hours && !minutes) || (hours && seen_hours) || (minutes && seen_minutes) || (hours && seen_minutes))
      return "\"" + std::string(trim(text)) + "\" is not a delay; " + shape;
    seen_hours = seen_hours || hours;
    seen_minutes = seen_minutes || minutes;
    total += hours ? number * 60 : number;
    // Stops once the total passes the limit; the rest of the text goes unchecked because the limit
    // message below is returned anyway.
    if (total > kMaxDelayMinutes) break;
  }
  // "0m" reaches this line with a total of 0.
  if (total < 1) return "the delay must be at least 1 minute";
  if (total > kMaxDelayMinutes)
    return "the delay can be at most 366 days (" + std::to_string(kMaxDelayMinutes / 60) + "h)";
  return total;
}

std::variant<ClockTime, std::string> parse_clock_time(std::string_view text) {
  const std::string word = lower(trim(text));
  const std::string wrong = "\"" + std::string(trim(text)) + "\" is not a time of day; write it like 14:30 or 2:30pm";
  std::size_t at = 0;
  std::int64_t hour = 0, minute = 0;
  const std::size_t start = at;
  // The hour takes one or two digits; `word` is already trimmed, so reading starts at 0.
  if (!read_number(word, at, hour) || at - start > 2) return wrong;
  bool has_minutes = false;
  if (at < word.size() && (word[at] == ':' || word[at] == '.')) {
    ++at;
    const std::size_t minute_start = at;
    // Minutes need exactly two digits: "14:5" and "14:123" are refused.
    if (!read_number(word, at, minute) || at - minute_start != 2) return wrong;
    has_minutes = true;
  }
  while (at < word.size() && word[at] == ' ') ++at;
  const std::string suffix = word.substr(at);
  if (suffix.empty()) {
    if (!has_minutes) return wrong;  // "14" alone is more likely a slip than a time
    if (hour > 23 || minute > 59) return wrong;
  } else if (suffix == "am" || suffix == "pm" || suffix == "a.m." || suffix == "p.m.") {
    if (hour < 1 || hour > 12 || minute > 59) return wrong;
    // 12am gives 0, 12pm gives 12, 2pm gives 14.
    hour = hour % 12 + (suffix[0] == 'p' ? 12 : 0);
  } else {
    return wrong;
  }
  return ClockTime{static_cast<int>(hour), static_cast<int>(minute)};
}

std::int64_t next_clock_time(std::int64_t now_ms, ClockTime time) {
  // The milliseconds are dropped, so a time equal to the current second is not later than now_ms
  // and moves to the next day.
  const std::time_t now = static_cast<std::time_t>(now_ms / 1000);
  // Tries today and then the next two days, returning the first local time strictly later than
  // now.
  for (int days_ahead = 0; days_ahead < 3; ++days_ahead) {
    std::tm local{};
    localtime_r(&now, &local);
    // The day is moved through tm_mday, which mktime normalizes across month ends: the 31st plus 1
    // becomes the next month's 1st.
    local.tm_mday += days_ahead;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = 0;
    local.tm_isdst = -1;  // whatever daylight saving time says on that day
    const std::time_t when = std::mktime(&local);
    if (when != static_cast<std::time_t>(-1) && static_cast<std::int64_t>(when) * 1000 > now_ms)
      return static_cast<std::int64_t>(when) * 1000;
  }
  return now_ms + 24LL * 3600 * 1000;  // not reached on a sane clock
}

// "--in=20m" carries its value, so takes_value is false; a bare "--in" takes the next word.
// Unknown names report false for both.
bool is_capture_option(std::string_view arg, bool& takes_value) {
  const auto equals = arg.find('=');
  const Option option = option_named(arg.substr(0, equals));
  takes_value = option != Option::none && equals == std::string_view::npos;
  return option != Option::none;
}

CaptureRead read_capture_args(std::span<const std::string_view> args) {
  CaptureRead read;
  auto refuse = [&](std::string text) {
    read.capture.reset();
    read.error = std::move(text);
    return read;
  };
  std::optional<std::string_view> title, in, at, project, first_step;
  bool wants_new = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // "--" ends option reading; words that are not options are skipped at the next check.
    if (arg == "--") break;
    const auto equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const Option option = option_named(name);
    if (option == Option::none) continue;
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      // "--new=" gives an empty title, which is refused further down.
      value = arg.substr(equals + 1);
    } else if (option == Option::new_task) {
      // The title is optional (alone, --new opens the compose flow); a word
      // that starts with "--" is the next option, not a title.
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) value = args[++i];
    } else {
      // The next word is taken whatever it is, so "--in --at" reads "--at" as the delay and fails
      // there.
      if (i + 1 >= args.size()) return refuse(std::string(name) + " needs a value");
      value = args[++i];
    }
    switch (option) {
      case Option::new_task:
        wants_new = true;
        // A repeated option keeps its last value.
        title = value;
        break;
      case Option::in: in = value; break;
      case Option::at: at = value; break;
      case Option::project: project = value; break;
      case Option::first_step: first_step = value; break;
      case Option::none: break;
    }
  }
  // Without --new, nothing is captured and there is no error unless another capture option was
  // given.
  if (!wants_new) {
    for (const auto& [given, name] : {std::pair{in, "--in"}, std::pair{at, "--at"}, std::pair{project, "--project"},
                                      std::pair{first_step, "--first-step"}}) {
      if (given) return refuse(std::string(name) + " goes with --new \"Title\"");
    }
    return read;
  }
  QuickCapture capture;
  if (title) {
    if (auto e = check_text("--new", *title, kTitleMaxLength, capture.title)) return refuse(*e);
    if (capture.title.empty()) return refuse("--new: the title is empty");
  }
  // --in and --at cannot both be given.
  if (in && at) return refuse("give either --in or --at, not both");
  if (in) {
    auto delay = parse_delay(*in);
    if (auto* e = std::get_if<std::string>(&delay)) return refuse("--in: " + *e);
    capture.delay_minutes = std::get<std::int64_t>(delay);
  }
  if (at) {
    auto time = parse_clock_time(*at);
    if (auto* e = std::get_if<std::string>(&time)) return refuse("--at: " + *e);
    capture.at = std::get<ClockTime>(time);
  }
  if (project) {
    if (auto e = check_text("--project", *project, kProjectNameMaxLength, capture.project)) return refuse(*e);
    if (capture.project.empty()) return refuse("--project: the name is empty");
  }
  if (first_step) {
    if (auto e = check_text("--first-step", *first_step, kFirstStepMaxLength, capture.first_step)) return refuse(*e);
  }
  // --new alone, with no title and no time, project or first step, is accepted with an empty
  // title.
  if (capture.title.empty() && (capture.has_time() || project || first_step))
    return refuse("--new needs a title here, as in: ondaro --new \"Write the intro\" --in 20m");
  read.capture = std::move(capture);
  return read;
}

nlohmann::json capture_request(const QuickCapture& capture, std::int64_t now_ms) {
  nlohmann::json request = nlohmann::json::object();
  request["title"] = capture.title;
  // Only the options that were given are sent; startAt is resolved against now_ms when the request
  // is built.
  if (capture.delay_minutes) request["delayMinutes"] = *capture.delay_minutes;
  if (capture.at) request["startAt"] = next_clock_time(now_ms, *capture.at);
  if (!capture.project.empty()) request["project"] = capture.project;
  if (!capture.first_step.empty()) request["firstStep"] = capture.first_step;
  return request;
}

}  // namespace ondaro
