#pragma once
// The window draws its own title bar (in the page). An undecorated GTK 3
// window that is not client-side decorated is announced to compositors that
// speak KDE's server-decoration protocol (KWin, wlroots) as wanting the
// server's frame, and KWin then draws a second title bar above ours. This
// announces the window as decorating itself, on Wayland only; nothing else
// about the window changes (no GTK title bar, shadow or resize border).
#include <gtk/gtk.h>

namespace ondaro::gtk {

void draw_own_frame(GtkWindow* window);

}  // namespace ondaro::gtk
