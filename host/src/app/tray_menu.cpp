#include "app/tray_menu.h"

namespace ondaro {

std::vector<TrayMenuRow> tray_menu_rows(const std::string& status_label) {
  return {
      {"status", status_label, false, false},
      {"", "", false, true},
      {"open", "Open Ondaro", true, false},
      {"quit", "Quit Ondaro", true, false},
  };
}

}  // namespace ondaro
