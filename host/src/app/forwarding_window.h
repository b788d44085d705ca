#pragma once
// A window wrapper that hands every operation to the window it wraps; the
// wrappers that change some of them (TrayAwareWindow, PageAwareWindow)
// override only those.
#include "platform/window_control.h"

namespace ondaro {

class ForwardingWindow : public WindowControl {
 public:
  explicit ForwardingWindow(WindowControl& window) : window_(window) {}

  bool is_visible() override { return window_.is_visible(); }
  bool is_minimized() override { return window_.is_minimized(); }
  void unminimize() override { window_.unminimize(); }
  void show() override { window_.show(); }
  void focus() override { window_.focus(); }
  void hide() override { window_.hide(); }
  void minimize() override { window_.minimize(); }
  void set_always_on_top(bool on_top) override { window_.set_always_on_top(on_top); }
  void request_attention() override { window_.request_attention(); }
  bool can_keep_above() override { return window_.can_keep_above(); }
  const char* bring_forward() override { return window_.bring_forward(); }

 protected:
  WindowControl& window_;
};

}  // namespace ondaro
