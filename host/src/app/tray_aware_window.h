#pragma once
// Hiding the window is only safe while a tray shows the icon: the icon is the
// way back. Where no tray shows it (plain GNOME, most Wayland sessions
// without a tray extension) the window is minimised instead, so it stays
// reachable: through a taskbar or Alt+Tab, on GNOME through Activities.
#include <functional>
#include <utility>

#include "app/forwarding_window.h"
#include "platform/tray_icon.h"

namespace ondaro {

class TrayAwareWindow : public ForwardingWindow {
 public:
  TrayAwareWindow(WindowControl& window, TrayIcon& tray) : ForwardingWindow(window), tray_(tray) {}

  void hide() override {
    if (tray_.shown())
      window_.hide();
    else
      window_.minimize();
  }

 private:
  TrayIcon& tray_;
};

}  // namespace ondaro
