#pragma once
// The window "main", looked up among the application's windows on every call.
#include <gtk/gtk.h>

#include <functional>

#include "platform/window_control.h"

namespace ondaro::gtk {

inline constexpr const char* kMainWindowLabel = "main";

class GtkWindowControl : public WindowControl {
 public:
  explicit GtkWindowControl(GtkApplication* app);
  ~GtkWindowControl() override;
  GtkWindowControl(const GtkWindowControl&) = delete;
  GtkWindowControl& operator=(const GtkWindowControl&) = delete;

  bool is_visible() override;
  bool is_minimized() override;
  void unminimize() override;
  void show() override;
  void focus() override;
  void hide() override;
  void minimize() override;
  void set_always_on_top(bool on_top) override;
  void request_attention() override;
  bool can_keep_above() override;
  const char* bring_forward() override;
  // Shows the window minimised: reachable through the taskbar or Alt+Tab, not on screen.
  void show_minimized();

  // Moves the window with the pointer while the primary button is held,
  // from where and when that button was pressed in the window.
  void start_dragging();

  GtkWindow* find_main() const;

  // Told whether the window is on screen (visible and not minimised) each
  // time that changes, and once right away.
  void on_shown_changed(std::function<void(bool shown)> listener);

 private:
  // The last primary-button press GTK delivered to one of the app's windows.
  struct Press {
    GtkWindow* window = nullptr;
    gint root_x = 0, root_y = 0;
    guint32 time = GDK_CURRENT_TIME;
  };

  static void on_window_added(GtkApplication*, GtkWindow* window, gpointer self);
  static void on_pressed(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static void on_state_may_change(GtkWidget*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  void tell_shown();

  GtkApplication* app_;
  gulong window_added_ = 0;
  Press press_;
  bool asked_minimized_ = false;
  std::function<void(bool)> shown_listener_;
  int last_shown_ = -1;  // not told yet
};

}  // namespace ondaro::gtk
