#pragma once
// Hiding the window is only safe while a tray shows the icon: the icon is the
// way back. Where no tray shows it (plain GNOME, most Wayland sessions
// without a tray extension) the window is minimised instead, so it stays in
// the dock and the window list.
#include <functional>
#include <utility>

#include "platform/tray_icon.h"
#include "platform/window_control.h"

namespace ondaro {

class TrayAwareWindow : public WindowControl {
 public:
  TrayAwareWindow(WindowControl& window, TrayIcon& tray) : window_(window), tray_(tray) {}

  bool is_visible() override { return window_.is_visible(); }
  bool is_minimized() override { return window_.is_minimized(); }
  void unminimize() override { window_.unminimize(); }
  void show() override { window_.show(); }
  void focus() override { window_.focus(); }
  void hide() override {
    if (tray_.shown())
      window_.hide();
    else
      window_.minimize();
  }
  void minimize() override { window_.minimize(); }
  void set_always_on_top(bool on_top) override { window_.set_always_on_top(on_top); }
  void request_attention() override { window_.request_attention(); }
  bool can_keep_above() override { return window_.can_keep_above(); }
  const char* bring_forward() override { return window_.bring_forward(); }

 private:
  WindowControl& window_;
  TrayIcon& tray_;
};

}  // namespace ondaro
