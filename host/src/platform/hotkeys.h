#pragma once
// System-wide keyboard shortcuts. The backend runs the press action it was
// made with whenever a registered combination is pressed.
#include <optional>
#include <string>

#include "shortcut/accelerator.h"

namespace ondaro {

class Hotkeys {
 public:
  virtual ~Hotkeys() = default;
  // Drops every shortcut this program registered. Failures are ignored.
  virtual void unregister_all() = 0;
  // Registers `accelerator` system-wide. Returns why the system refused it,
  // or nothing when it is registered.
  virtual std::optional<std::string> register_shortcut(const shortcut::Accelerator& accelerator) = 0;
};

}  // namespace ondaro
