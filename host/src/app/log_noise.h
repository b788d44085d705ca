#pragma once
// Messages of the toolkit that say nothing to the user of the program.
#include <string_view>

namespace ondaro {

// GTK's X11 backend asserts in gdk_window_thaw_toplevel_updates when an
// XEmbed tray host maps the tray icon's window more often than GTK unmapped
// it. The icon works all the same; only this one critical is known harmless.
inline bool is_harmless_gdk_critical(std::string_view message) {
  return message.starts_with("gdk_window_thaw_toplevel_updates: assertion ");
}

}  // namespace ondaro
