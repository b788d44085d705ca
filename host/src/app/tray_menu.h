#pragma once
// The tray menu's rows, top to bottom; the backend draws exactly these.
#include <string>
#include <vector>

namespace ondaro {

struct TrayMenuRow {
  std::string id;  // "status", "show" or "hide", "quit"; empty for the separator
  std::string text;
  bool enabled = false;
  bool separator = false;
};

// The row under the status follows the window: "Show Ondaro" while it is
// hidden or minimised, "Hide Ondaro" while it is on screen. Some tray hosts
// (GNOME's AppIndicator extension) open this menu on a left click, so the
// way to the window is the first choice there.
std::vector<TrayMenuRow> tray_menu_rows(const std::string& status_label, bool window_shown);

inline constexpr const char* kTrayIconId = "main-tray";
inline constexpr const char* kInitialTrayTooltip = "Ondaro \u2014 Idle";

}  // namespace ondaro
