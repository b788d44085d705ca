#pragma once
#include <gtk/gtk.h>

namespace ondaro::gtk {

// The window "main": frameless, 520 x 640, not resizable, centred, in the
// taskbar, on #06060A, holding `content`. Closing it only hides it. It is
// shown only when `show` is set.
GtkWindow* create_main_window(GtkApplication* app, GtkWidget* content, bool show);

}  // namespace ondaro::gtk
