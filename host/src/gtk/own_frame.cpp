#include "gtk/own_frame.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace ondaro::gtk {
namespace {

void announce_own_frame(GtkWidget* widget, gpointer) {
#ifdef GDK_WINDOWING_WAYLAND
  GdkWindow* surface = gtk_widget_get_window(widget);
  // After GTK's own realize, which leaves a non-client-decorated window
  // asking for the server's frame; the mode is sent again when it maps.
  if (surface && GDK_IS_WAYLAND_WINDOW(surface)) gdk_wayland_window_announce_csd(surface);
#else
  (void)widget;
#endif
}

}  // namespace

void draw_own_frame(GtkWindow* window) {
  g_signal_connect_after(window, "realize", G_CALLBACK(announce_own_frame), nullptr);
}

}  // namespace ondaro::gtk
