#pragma once
#include <gtk/gtk.h>

namespace ondaro::gtk {

// GTK's own text fields stop blinking their caret after the desktop's
// gtk-cursor-blink-timeout seconds without input; the web view's fields blink
// for as long as they have focus, a repaint twice a second all day long. This
// gives the window the same rest: after that many seconds with no key, click
// or scroll the caret stands still, and the next input (or the window taking
// focus) brings back the desktop's own setting. Nothing changes for a desktop
// that does not blink or never stops blinking.
void rest_caret_when_idle(GtkWindow* window, GtkWidget* content);

}  // namespace ondaro::gtk
