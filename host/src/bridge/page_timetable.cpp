/*
 * Reads the timetable a hidden page hands over, checking each member in turn and returning the
 * first failure as text. It then answers which tray texts hold at a given time and when they next
 * change. read_page_timetable makes sure the tray list holds at least one entry, in non-decreasing
 * time order, and the two lookups rely on both.
 */
#include "bridge/page_timetable.h"

#include <cmath>
#include <limits>

namespace ondaro::bridge {
namespace {

using nlohmann::json;

// A time as the page sends it: a whole or fractional number of ms, in the
// range a 64-bit count of ms holds.
std::optional<std::int64_t> read_time(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const double ms = value.get<double>();
  // 9.0e15 is below 2^53, where a double still holds every whole number exactly, and far inside
  // the int64 range, so the cast after floor cannot overflow.
  if (!std::isfinite(ms) || std::fabs(ms) > 9.0e15) return std::nullopt;
  // floor rounds toward minus infinity: 1500.7 becomes 1500 and -0.5 becomes -1.
  return static_cast<std::int64_t>(std::floor(ms));
}

}  // namespace

std::variant<PageTimetable, std::string> read_page_timetable(std::string_view command, const json& value) {
  const std::string where = std::string(command) + ": argument \"timetable";
  auto fail = [&](const std::string& member, const std::string& what) -> std::variant<PageTimetable, std::string> {
    return where + member + "\" " + what;
  };
  if (!value.is_object()) return fail("", "must be an object");
  PageTimetable timetable;

  const auto wake = value.find("wakeAt");
  if (wake == value.end()) return fail(".wakeAt", "is missing");
  // wakeAt must be present, but null is accepted and leaves wake_at empty; any other value must be
  // a time.
  if (!wake->is_null()) {
    timetable.wake_at = read_time(*wake);
    if (!timetable.wake_at) return fail(".wakeAt", "must be a time in ms or null");
  }

  const auto tray = value.find("tray");
  if (tray == value.end() || !tray->is_array()) return fail(".tray", "must be a list");
  // An empty list fails here, so tray_texts_at can always take front().
  if (tray->empty()) return fail(".tray", "must hold the texts in force now");
  if (tray->size() > kMaxTrayChanges) return fail(".tray", "holds more than " + std::to_string(kMaxTrayChanges) + " changes");
  for (std::size_t i = 0; i < tray->size(); ++i) {
    const json& entry = (*tray)[i];
    const std::string member = ".tray[" + std::to_string(i) + "]";
    if (!entry.is_object()) return fail(member, "must be an object");
    const auto at = entry.contains("at") ? read_time(entry["at"]) : std::nullopt;
    if (!at) return fail(member + ".at", "must be a time in ms");
    // Equal times pass and only a step back fails, e.g. 1000 then 1000 passes, but 1000 then 999
    // fails.
    if (!timetable.tray.empty() && *at < timetable.tray.back().at) return fail(member + ".at", "is before the change above it");
    const auto tooltip = entry.find("tooltip");
    const auto label = entry.find("statusLabel");
    if (tooltip == entry.end() || !tooltip->is_string()) return fail(member + ".tooltip", "must be text");
    if (label == entry.end() || !label->is_string()) return fail(member + ".statusLabel", "must be text");
    timetable.tray.push_back({*at, tooltip->get<std::string>(), label->get<std::string>()});
  }

  const auto carry = value.find("carry");
  if (carry == value.end() || !carry->is_object()) return fail(".carry", "must be an object");
  // The carry object is kept whole, with nothing inside it checked.
  timetable.carry = *carry;
  return timetable;
}

const TrayChange& tray_texts_at(const PageTimetable& timetable, std::int64_t now) {
  const TrayChange* found = &timetable.tray.front();
  for (const auto& change : timetable.tray) {
    // With changes at 100, 200 and 300, a now of 250 yields the change at 200, and a now of 50
    // keeps the first change (100).
    if (change.at > now) break;
    found = &change;
  }
  return *found;
}

std::optional<std::int64_t> next_tray_change(const PageTimetable& timetable, std::int64_t now) {
  // Strictly later: with changes at 100 and 200, a now of 150 gives 200, and a now of 200 gives
  // nullopt.
  for (const auto& change : timetable.tray)
    if (change.at > now) return change.at;
  return std::nullopt;
}

}  // namespace ondaro::bridge
