#pragma once
// Operations on the window "main". Each call looks the window up afresh;
// when it does not exist the call does nothing (queries answer false).
namespace ondaro {

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual bool is_visible() = 0;
  virtual bool is_minimized() = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
  virtual void set_always_on_top(bool on_top) = 0;
  // Asks for the user's attention until the window gets the focus.
  virtual void request_attention() = 0;
  // Whether the desktop lets a window keep itself above the others (Wayland
  // compositors do not).
  virtual bool can_keep_above() { return true; }
  // How the window is brought forward unasked: "focus" (the window manager
  // is asked to focus it), "activation" (the desktop's activation protocol:
  // it decides), "attention" (only the urgent hint).
  virtual const char* bring_forward() { return "focus"; }
};

}  // namespace ondaro
