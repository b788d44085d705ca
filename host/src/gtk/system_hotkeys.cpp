#include "gtk/system_hotkeys.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "gtk/keybinder_hotkeys.h"
#include "gtk/portal_hotkeys.h"
#include "shortcut/no_hotkeys.h"

namespace ondaro::gtk {

Hotkeys& SystemHotkeys::backend() {
  if (backend_) return *backend_;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    backend_ = std::make_unique<KeybinderHotkeys>([this](guint32 time) { on_press_(time); });
    return *backend_;
  }
#endif
  if (PortalHotkeys::available())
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
