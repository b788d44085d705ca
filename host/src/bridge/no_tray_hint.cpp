/*
 * Builds the notice shown when no tray held the window, naming the Activities overview for GNOME
 * desktops and the taskbar for any other.
 */
#include "bridge/no_tray_hint.h"

namespace ondaro {
namespace {

// True when any colon-separated entry equals `wanted`, ignoring ASCII letter case by setting bit
// 0x20 on both sides; "ubuntu:GNOME" matches "GNOME", and an empty list matches nothing.
bool names(std::string_view list, std::string_view wanted) {
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view name = list.substr(0, colon);
    if (name.size() == wanted.size()) {
      bool same = true;
      for (size_t i = 0; i < name.size(); ++i)
        same = same && (name[i] | 0x20) == (wanted[i] | 0x20);
      if (same) return true;
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

std::string no_tray_hint_body(std::string_view current_desktop) {
  const char* way_back = names(current_desktop, "GNOME") ? "from the Activities overview or with Alt+Tab"
                                                         : "from the taskbar or with Alt+Tab";
  return std::string("No system tray here, so it was minimized. Bring it back ") + way_back +
         ", or start Ondaro again; run \"ondaro --quit\" to quit.";
}

}  // namespace ondaro
