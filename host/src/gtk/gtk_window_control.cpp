#include "gtk/gtk_window_control.h"

#include <cstring>

#include "gtk/display_kind.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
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

GtkWindowControl::GtkWindowControl(GtkApplication* app) : app_(app) {
  window_added_ = g_signal_connect(app_, "window-added", G_CALLBACK(on_window_added), this);
}

GtkWindowControl::~GtkWindowControl() {
  for (GList* it = gtk_application_get_windows(app_); it; it = it->next) {
    if (gpointer gesture = g_object_get_data(G_OBJECT(it->data), "ondaro-press"))
      g_signal_handlers_disconnect_by_data(gesture, this);
    g_signal_handlers_disconnect_by_data(it->data, this);
  }
  g_signal_handler_disconnect(app_, window_added_);
}

void GtkWindowControl::on_window_added(GtkApplication*, GtkWindow* window, gpointer self) {
  // Seen on the way down to the web view, before the page hears of the press;
  // the gesture never claims it, so the page still gets it.
  GtkGesture* gesture = gtk_gesture_multi_press_new(GTK_WIDGET(window));
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), GDK_BUTTON_PRIMARY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
  g_signal_connect(gesture, "pressed", G_CALLBACK(on_pressed), self);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), self);
  g_signal_connect_after(window, "show", G_CALLBACK(on_state_may_change), self);
  g_signal_connect_after(window, "hide", G_CALLBACK(on_state_may_change), self);
  g_signal_connect_after(window, "notify::is-active", G_CALLBACK(on_state_may_change), self);
  g_signal_connect_after(window, "window-state-event", G_CALLBACK(on_window_state), self);
  g_object_set_data_full(G_OBJECT(window), "ondaro-press", gesture, g_object_unref);
}

gboolean GtkWindowControl::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  // Brought back (from Alt+Tab, say): no longer minimised.
  static_cast<GtkWindowControl*>(self)->asked_minimized_ = false;
  static_cast<GtkWindowControl*>(self)->tell_shown();
  return FALSE;
}

void GtkWindowControl::on_state_may_change(GtkWidget*, gpointer self) {
  static_cast<GtkWindowControl*>(self)->tell_shown();
}

gboolean GtkWindowControl::on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self) {
  static_cast<GtkWindowControl*>(self)->tell_shown();
  return FALSE;
}

void GtkWindowControl::on_shown_changed(std::function<void(bool)> listener) {
  shown_listener_ = std::move(listener);
  last_shown_ = -1;
  tell_shown();
}

void GtkWindowControl::tell_shown() {
  if (!shown_listener_) return;
  const int shown = is_visible() && !is_minimized() ? 1 : 0;
  if (shown == last_shown_) return;
  last_shown_ = shown;
  shown_listener_(shown == 1);
}

void GtkWindowControl::on_pressed(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer self) {
  GtkGestureSingle* single = GTK_GESTURE_SINGLE(gesture);
  const GdkEvent* event =
      gtk_gesture_get_last_event(GTK_GESTURE(gesture), gtk_gesture_single_get_current_sequence(single));
  gdouble x = 0, y = 0;
  if (!event || !gdk_event_get_root_coords(event, &x, &y)) return;
  auto& press = static_cast<GtkWindowControl*>(self)->press_;
  press.window = GTK_WINDOW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)));
  press.root_x = static_cast<gint>(x);
  press.root_y = static_cast<gint>(y);
  press.time = gdk_event_get_time(event);
}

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
  if (!gdk_window) return false;
  if (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) return true;
  // Wayland never tells a client it is minimised: minimised is what was
  // asked last, until the user brings the window back and it gets the focus.
  return !on_x11_display() && asked_minimized_ && !gtk_window_is_active(window);
}

void GtkWindowControl::unminimize() {
  GtkWindow* window = find_main();
  const bool was_minimized = window && is_minimized();
  asked_minimized_ = false;
  tell_shown();
  if (!window) return;
  if (was_minimized && !on_x11_display()) {
    // Wayland has no request to leave the minimised state; a window mapped
    // afresh comes back as a normal one.
    gtk_widget_hide(GTK_WIDGET(window));
    gtk_widget_show(GTK_WIDGET(window));
    return;
  }
  gtk_window_deiconify(window);
}

void GtkWindowControl::show() {
  if (GtkWindow* window = find_main()) gtk_widget_show(GTK_WIDGET(window));
}

void GtkWindowControl::focus() {
  GtkWindow* window = find_main();
  if (!window) return;
  gtk_window_present_with_time(window, user_time(window));
  // Without a way to ask for the focus, at least ask for attention.
  if (std::strcmp(bring_forward(), "attention") == 0) request_attention();
}

void GtkWindowControl::hide() {
  if (GtkWindow* window = find_main()) gtk_widget_hide(GTK_WIDGET(window));
}

void GtkWindowControl::minimize() {
  asked_minimized_ = true;
  if (GtkWindow* window = find_main()) gtk_window_iconify(window);
  tell_shown();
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

bool GtkWindowControl::can_keep_above() { return on_x11_display(); }

const char* GtkWindowControl::bring_forward() {
  if (on_x11_display()) return "focus";
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_WAYLAND
  // GTK presents the window through xdg-activation where the compositor has it.
  if (GDK_IS_WAYLAND_DISPLAY(display) && gdk_wayland_display_query_registry(display, "xdg_activation_v1"))
    return "activation";
#endif
  (void)display;
  return "attention";
}

void GtkWindowControl::show_minimized() {
  GtkWindow* window = find_main();
  if (!window) return;
  // X11 maps it iconic from the start; Wayland can minimise only a mapped window.
  asked_minimized_ = true;
  gtk_window_iconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_iconify(window);
  tell_shown();
}

void GtkWindowControl::start_dragging() {
  GtkWindow* window = find_main();
  if (!window || !gtk_widget_get_realized(GTK_WIDGET(window))) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkModifierType mask{};
  gdk_window_get_device_position(gtk_widget_get_window(GTK_WIDGET(window)), pointer, nullptr, nullptr, &mask);
  // The press may already be over by the time the page asks; a move begun
  // then would stick to the pointer.
  if (!(mask & GDK_BUTTON1_MASK)) return;
  // The page answers a round trip after the press, when the pointer may
  // already have travelled: the move starts from the press itself, so the
  // window keeps the pressed spot under the pointer, and its time releases
  // the press's own grab for the window manager.
  const Press press = press_;
  // The window manager takes the press over and GTK never sees its release:
  // forget it, and let the next press be noticed afresh (a stale press's time
  // would leave the new press's grab in place and the manager could not move).
  press_ = {};
  if (gpointer gesture = g_object_get_data(G_OBJECT(window), "ondaro-press"))
    gtk_event_controller_reset(GTK_EVENT_CONTROLLER(gesture));
  if (press.window == window && press.time != GDK_CURRENT_TIME) {
    gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, press.root_x, press.root_y, press.time);
    return;
  }
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, user_time(window));
}

}  // namespace ondaro::gtk
