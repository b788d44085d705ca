#pragma once
// System-wide keyboard shortcuts. The backend runs the press action it was
// made with whenever a registered combination is pressed.
#include <optional>
#include <string>

#include "keys/accelerator.h"

namespace ondaro {

// How the desktop took the quick-open shortcut, for the settings to tell.
struct HotkeyBinding {
  // "x11" (key grab), "kglobalaccel" (Plasma's shortcut service), "portal"
  // (the desktop binds it), "none"
  std::string mechanism;
  std::string bound_as;   // the trigger as the desktop names it; empty when not known or none
  std::string note;       // what the user should know, when anything
};

class Hotkeys {
 public:
  virtual ~Hotkeys() = default;
  // Drops every shortcut this program registered. Failures are ignored.
  virtual void unregister_all() = 0;
  // Registers `accelerator` system-wide. Returns why the system refused it,
  // or nothing when it is registered (or handed to the desktop to bind).
  virtual std::optional<std::string> register_shortcut(const shortcut::Accelerator& accelerator) = 0;
  virtual HotkeyBinding binding() { return {}; }
};

}  // namespace ondaro
