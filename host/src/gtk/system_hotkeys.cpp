/*
 * Chooses a global-hotkey backend on first use and sends each call to it; once chosen it stays for
 * the object's life.
 */
#include "gtk/system_hotkeys.h"

#include "gtk/display_kind.h"
#include "gtk/kde_global_shortcuts.h"
#include "gtk/keybinder_hotkeys.h"
#include "gtk/portal_hotkeys.h"
#include "shortcut/no_hotkeys.h"

namespace ondaro::gtk {

Hotkeys& SystemHotkeys::backend() {
  if (backend_) return *backend_;
  // X11 uses keybinder, which passes the key event's time; KDE and the portal pass
  // GDK_CURRENT_TIME instead. NoHotkeys is the fallback. Each callback captures this.
  if (on_x11_display())
    backend_ = std::make_unique<KeybinderHotkeys>([this](guint32 time) { on_press_(time); });
  else if (KdeGlobalShortcuts::available())
    backend_ = std::make_unique<KdeGlobalShortcuts>([this] { on_press_(GDK_CURRENT_TIME); });
  else if (PortalHotkeys::available())
    backend_ = std::make_unique<PortalHotkeys>([this] { on_press_(GDK_CURRENT_TIME); });
  else
    backend_ = std::make_unique<shortcut::NoHotkeys>();
  return *backend_;
}

void SystemHotkeys::unregister_all() { backend().unregister_all(); }

std::optional<std::string> SystemHotkeys::register_shortcut(const shortcut::Accelerator& accelerator) {
  return backend().register_shortcut(accelerator);
}

HotkeyBinding SystemHotkeys::binding() { return backend().binding(); }

}  // namespace ondaro::gtk
