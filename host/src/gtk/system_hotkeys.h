#pragma once
// The quick-open shortcut through whatever this desktop offers: X11 key grabs,
// else Plasma's own shortcut service, else the desktop's GlobalShortcuts
// portal, else nothing (and the settings say so). Chosen at the first registration, after the window is up, since
// asking the portal may start it.
#include <functional>
#include <memory>

#include "platform/hotkeys.h"

namespace ondaro::gtk {

class SystemHotkeys : public Hotkeys {
 public:
  // Runs with the time of the key press where the desktop gives one (X11), 0 otherwise.
  using PressAction = std::function<void(unsigned event_time)>;
  explicit SystemHotkeys(PressAction on_press) : on_press_(std::move(on_press)) {}

  void unregister_all() override;
  std::optional<std::string> register_shortcut(const shortcut::Accelerator& accelerator) override;
  HotkeyBinding binding() override;

 private:
  Hotkeys& backend();

  PressAction on_press_;
  std::unique_ptr<Hotkeys> backend_;
};

}  // namespace ondaro::gtk
