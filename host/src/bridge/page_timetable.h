#pragma once
// What a hidden page hands over before it may be let go: the next instant it
// must run at, the tray texts until then with the times they change, and
// what it holds in memory only (handed back, untouched, to the page loaded
// next). Plain checks, free of any toolkit.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondaro::bridge {

struct TrayChange {
  std::int64_t at = 0;  // ms since the epoch
  std::string tooltip;
  std::string status_label;
};

struct PageTimetable {
  std::optional<std::int64_t> wake_at;  // none: nothing to run until shown
  std::vector<TrayChange> tray;         // at least one, in time order
  nlohmann::json carry = nlohmann::json::object();
};

// Six hours of minute changes fit many times over.
inline constexpr std::size_t kMaxTrayChanges = 2000;

// `value` is the timetable record; failure texts name `command` and the member.
std::variant<PageTimetable, std::string> read_page_timetable(std::string_view command, const nlohmann::json& value);

// The texts in force at `now`: the last change at or before it, else the first.
const TrayChange& tray_texts_at(const PageTimetable& timetable, std::int64_t now);

// The first change after `now`, if any.
std::optional<std::int64_t> next_tray_change(const PageTimetable& timetable, std::int64_t now);

}  // namespace ondaro::bridge
