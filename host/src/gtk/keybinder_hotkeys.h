#pragma once
// System-wide shortcuts as X11 key grabs through keybinder. The grab covers
// every state of Num Lock and Caps Lock.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "gtk/gtk_window_control.h"
#include "platform/hotkeys.h"

namespace ondaro::gtk {

class KeybinderHotkeys : public Hotkeys {
 public:
  // Runs with the X server time of the key press.
  using PressAction = std::function<void(guint32 event_time)>;

  explicit KeybinderHotkeys(PressAction on_press);
  ~KeybinderHotkeys() override;
  KeybinderHotkeys(const KeybinderHotkeys&) = delete;
  KeybinderHotkeys& operator=(const KeybinderHotkeys&) = delete;

  void unregister_all() override;
  std::optional<std::string> register_shortcut(const shortcut::Accelerator& accelerator) override;
  HotkeyBinding binding() override { return {"x11", "", ""}; }

 private:
  static void on_key(const char* keystring, void* self);

  PressAction on_press_;
  std::string bound_;  // the keybinder accelerator grabbed now, if any
};

// The main window, brought forward with the time of the user's key press:
// window managers give the focus only to a window raised for the latest user
// action.
class WindowAtEventTime : public WindowControl {
 public:
  // `window` does everything but the focus, which `main` gives with the time.
  WindowAtEventTime(GtkWindowControl& main, WindowControl& window, guint32 event_time)
      : main_(main), window_(window), time_(event_time) {}

  bool is_visible() override { return window_.is_visible(); }
  bool is_minimized() override { return window_.is_minimized(); }
  void unminimize() override { window_.unminimize(); }
  void show() override { window_.show(); }
  void focus() override;
  void hide() override { window_.hide(); }
  void minimize() override { window_.minimize(); }
  void set_always_on_top(bool on_top) override { window_.set_always_on_top(on_top); }
  void request_attention() override { window_.request_attention(); }

 private:
  GtkWindowControl& main_;
  WindowControl& window_;
  guint32 time_;
};

}  // namespace ondaro::gtk
