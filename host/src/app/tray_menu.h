#pragma once
// The tray menu's rows, top to bottom; the backend draws exactly these.
#include <string>
#include <vector>

namespace ondaro {

struct TrayMenuRow {
  std::string id;  // "status", "open", "quit"; empty for the separator
  std::string text;
  bool enabled = false;
  bool separator = false;
};

std::vector<TrayMenuRow> tray_menu_rows(const std::string& status_label);

inline constexpr const char* kTrayIconId = "main-tray";
inline constexpr const char* kInitialTrayTooltip = "Ondaro \u2014 Idle";

}  // namespace ondaro
