#include "gtk/gtk_window_control.h"

#include <cstring>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace ondaro::gtk {
namespace {

// A timestamp the window manager accepts for raising and focusing: the X
// server's current time; a zero time makes some managers refuse the focus.
guint32 user_time(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
#endif
  (void)window;
  return GDK_CURRENT_TIME;
}

}  // namespace

GtkWindow* GtkWindowControl::find_main() const {
  for (GList* it = gtk_application_get_windows(app_); it; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (std::strcmp(gtk_widget_get_name(GTK_WIDGET(window)), kMainWindowLabel) == 0) return window;
  }
  return nullptr;
}

bool GtkWindowControl::is_visible() {
  GtkWindow* window = find_main();
  return window && gtk_widget_get_visible(GTK_WIDGET(window));
}

bool GtkWindowControl::is_minimized() {
  GtkWindow* window = find_main();
  GdkWindow* gdk_window = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
}

void GtkWindowControl::unminimize() {
  if (GtkWindow* window = find_main()) gtk_window_deiconify(window);
}

void GtkWindowControl::show() {
  if (GtkWindow* window = find_main()) gtk_widget_show(GTK_WIDGET(window));
}

void GtkWindowControl::focus() {
  if (GtkWindow* window = find_main()) gtk_window_present_with_time(window, user_time(window));
}

void GtkWindowControl::hide() {
  if (GtkWindow* window = find_main()) gtk_widget_hide(GTK_WIDGET(window));
}

void GtkWindowControl::minimize() {
  if (GtkWindow* window = find_main()) gtk_window_iconify(window);
}

void GtkWindowControl::set_always_on_top(bool on_top) {
  if (GtkWindow* window = find_main()) gtk_window_set_keep_above(window, on_top);
}

void GtkWindowControl::request_attention() {
  // A hidden window has no taskbar entry to flash; the hint is cleared when
  // the window gets the focus (see the main window's focus handler).
  GtkWindow* window = find_main();
  if (window && gtk_widget_get_visible(GTK_WIDGET(window)) && !gtk_window_is_active(window))
    gtk_window_set_urgency_hint(window, TRUE);
}

void GtkWindowControl::start_dragging() {
  GtkWindow* window = find_main();
  if (!window || !gtk_widget_get_realized(GTK_WIDGET(window))) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0, y = 0;
  GdkModifierType mask{};
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gdk_window_get_device_position(gtk_widget_get_window(GTK_WIDGET(window)), pointer, nullptr, nullptr, &mask);
  // The press may already be over by the time the page asks; a move begun
  // then would stick to the pointer.
  if (!(mask & GDK_BUTTON1_MASK)) return;
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, user_time(window));
}

}  // namespace ondaro::gtk
