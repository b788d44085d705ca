#pragma once
// The window "main", looked up among the application's windows on every call.
#include <gtk/gtk.h>

#include "platform/window_control.h"

namespace ondaro::gtk {

inline constexpr const char* kMainWindowLabel = "main";

class GtkWindowControl : public WindowControl {
 public:
  explicit GtkWindowControl(GtkApplication* app) : app_(app) {}

  bool is_visible() override;
  bool is_minimized() override;
  void unminimize() override;
  void show() override;
  void focus() override;
  void hide() override;
  void minimize() override;
  void set_always_on_top(bool on_top) override;
  void request_attention() override;

  // Moves the window with the pointer while the primary button is held.
  void start_dragging();

  GtkWindow* find_main() const;

 private:
  GtkApplication* app_;
};

}  // namespace ondaro::gtk
