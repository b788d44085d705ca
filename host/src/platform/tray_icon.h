#pragma once
// The notification-area icon "main-tray" and its menu.
#include <string>

namespace ondaro {

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Whether the icon "main-tray" exists right now.
  virtual bool exists() = 0;
  // Whether a tray on the desktop shows the icon right now, so that a hidden
  // window can be brought back through it.
  virtual bool shown() = 0;
  virtual void set_tooltip(const std::string& tooltip) = 0;
  // Builds the whole menu anew with `status_label` in its first row and
  // attaches it in place of the old one.
  virtual void rebuild_menu(const std::string& status_label) = 0;
};

}  // namespace ondaro
