#pragma once
#include <gtk/gtk.h>

#include "platform/window_control.h"

namespace ondaro::gtk {

// The window "main": frameless, 520 x 640, not resizable, centred, in the
// taskbar, on #06060A, holding `content`, in which `page` (the web view) takes
// the input. Closing it only hides it, through `on_close` (which minimises
// instead where no tray could bring it back). It is shown only when `show`
// is set.
GtkWindow* create_main_window(GtkApplication* app, GtkWidget* content, GtkWidget* page, bool show,
                              WindowControl& on_close);

}  // namespace ondaro::gtk
