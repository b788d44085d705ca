/*
 * Builds four rows: a disabled status line, a separator, a show-or-hide choice following
 * window_shown, and quit.
 */
#include "app/tray_menu.h"

namespace ondaro {

std::vector<TrayMenuRow> tray_menu_rows(const std::string& status_label, bool window_shown) {
  return {
      {"status", status_label, false, false},
      {"", "", false, true},
      window_shown ? TrayMenuRow{"hide", "Hide Ondaro", true, false} : TrayMenuRow{"show", "Show Ondaro", true, false},
      {"quit", "Quit Ondaro", true, false},
  };
}

}  // namespace ondaro
