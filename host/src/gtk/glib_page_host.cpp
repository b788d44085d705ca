/*
 * Carries out PageRelease's requests on the GLib main loop: asking the page whether it may be let
 * go, reloading or ending the web process, and five alarms kept as main-loop timeouts. Each alarm
 * slot holds its host, its kind and its source id; arm replaces any earlier timeout, and ring
 * clears the id before passing the kind to the connected PageRelease. Before attach, page calls do
 * nothing or answer with no timetable.
 */
#include "gtk/glib_page_host.h"

#include <algorithm>
#include <limits>

#include "bridge/bridge_message.h"

namespace ondaro::gtk {

GlibPageHost::~GlibPageHost() {
  for (auto& alarm : alarms_)
    if (alarm.source) g_source_remove(alarm.source);
}

// With no view, no text, text that is not JSON or JSON that is not a timetable, decided gets
// nullopt; the two parse errors are logged first.
void GlibPageHost::ask_to_let_go(std::function<void(std::optional<bridge::PageTimetable>)> decided) {
  if (!view_) return decided(std::nullopt);
  view_->ask_to_let_go([decided = std::move(decided)](std::optional<std::string> text) {
    if (!text) return decided(std::nullopt);
    auto json = bridge::read_bridge_json(*text);
    if (auto* error = std::get_if<std::string>(&json)) {
      g_printerr("Ondaro: the page's timetable is not JSON: %s\n", error->c_str());
      return decided(std::nullopt);
    }
    auto read = bridge::read_page_timetable("the page's timetable", std::get<nlohmann::json>(json));
    if (auto* error = std::get_if<std::string>(&read)) {
      g_printerr("Ondaro: %s\n", error->c_str());
      return decided(std::nullopt);
    }
    decided(std::move(std::get<bridge::PageTimetable>(read)));
  });
}

void GlibPageHost::load_page() {
  // Measurement (host/bench): with ONDARO_STARTUP_TRACE set, when a page let go is loaded again.
  if (g_getenv("ONDARO_STARTUP_TRACE")) g_printerr("ondaro-startup: page-load %.1f\n", g_get_real_time() / 1000.0);
  if (view_) view_->load_entry();
}

void GlibPageHost::show_tray_texts(const std::string& tooltip, const std::string& status_label) {
  nlohmann::json args = {{"payload", {{"tooltip", tooltip}, {"statusLabel", status_label}}}};
  if (bridge_) bridge_->dispatch("update_tray", args);
}

void GlibPageHost::arm(PageAlarm which, std::int64_t delay_ms) {
  disarm(which);
  auto& alarm = alarms_[static_cast<std::size_t>(which)];
  // Clamped into guint's range: a negative delay fires at once, and one beyond about 49.7 days is
  // capped instead of wrapping.
  const auto delay = std::clamp<std::int64_t>(delay_ms, 0, std::numeric_limits<guint>::max());
  alarm.source = g_timeout_add(static_cast<guint>(delay), ring, &alarm);
}

void GlibPageHost::disarm(PageAlarm which) {
  auto& alarm = alarms_[static_cast<std::size_t>(which)];
  if (alarm.source) g_source_remove(alarm.source);
  alarm.source = 0;
}

gboolean GlibPageHost::ring(gpointer data) {
  auto* alarm = static_cast<Alarm*>(data);
  alarm->source = 0;
  if (alarm->host->release_) alarm->host->release_->alarm(alarm->which);
  return G_SOURCE_REMOVE;
}

}  // namespace ondaro::gtk
