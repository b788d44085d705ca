/*
 * Shows the window, or toggles it, treating a minimised window as hidden so that toggling restores
 * it.
 */
#include "shared/window_routines.h"

namespace ondaro {

void show_routine(WindowControl& window) {
  window.unminimize();
  window.show();
  window.focus();
}

void toggle_routine(WindowControl& window) {
  if (!window.is_visible() || window.is_minimized()) {
    show_routine(window);
  } else {
    window.hide();
  }
}

}  // namespace ondaro
