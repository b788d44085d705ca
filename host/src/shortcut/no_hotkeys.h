#pragma once
// The quick-open shortcut where the desktop offers applications no way to
// set one (Wayland without the GlobalShortcuts portal): every registration
// is refused with the way around it, and the settings say so.
#include "platform/hotkeys.h"

namespace ondaro::shortcut {

inline constexpr const char* kNoShortcutsHere =
    "this desktop lets no app set a system-wide shortcut; bind a key to \"ondaro --toggle\" in its keyboard settings";

class NoHotkeys : public Hotkeys {
 public:
  void unregister_all() override {}
  std::optional<std::string> register_shortcut(const Accelerator&) override { return std::string(kNoShortcutsHere); }
  HotkeyBinding binding() override {
    return {"none", "", "This desktop lets no app set a system-wide shortcut. Bind a key to \u201condaro --toggle\u201d in its keyboard settings."};
  }
};

}  // namespace ondaro::shortcut
