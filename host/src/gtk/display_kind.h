#pragma once
// Whether the program runs on an X server rather than Wayland: key grabs,
// the XEmbed tray and keeping a window on top exist only there.
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace ondaro::gtk {

inline bool on_x11_display() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

}  // namespace ondaro::gtk
