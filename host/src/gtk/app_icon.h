#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace ondaro::gtk {

// Every size of the icon, smallest first; free with g_list_free_full(list, g_object_unref).
GList* app_icon_pixbufs();

// The smallest image at least `size` pixels square, scaled to `size`; a new reference.
GdkPixbuf* app_icon_pixbuf(int size);

}  // namespace ondaro::gtk
