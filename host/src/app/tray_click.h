#pragma once
// Tells a click on the tray icon from the other button activity on it: the
// window toggles when the left button, pressed over the icon, is released
// while the pointer is still over it - not on the press itself.
namespace ondaro {

class TrayClick {
 public:
  static constexpr unsigned kLeftButton = 1;

  // A button went down over the icon (not the second press of a double click).
  void press(unsigned button) {
    if (button == kLeftButton) left_down_ = true;
  }

  // A button came up; true when that completes a left click on the icon.
  bool release(unsigned button, bool over_icon) {
    if (button != kLeftButton) return false;
    const bool click = left_down_ && over_icon;
    left_down_ = false;
    return click;
  }

 private:
  bool left_down_ = false;
};

}  // namespace ondaro
