#pragma once

namespace ondaro::gtk {

// Whether the machine has a GPU render node the web view can composite with.
// Without one the page is painted straight into the window (see app_web_view).
bool has_gpu_render_node();

// Call before GTK starts. Without a GPU nothing in the app draws with OpenGL,
// yet GTK probes it while opening the display, in the app and in the web
// process alike, which loads the software GL driver (about 5 MiB a process)
// for nothing. A GDK_GL the user set is left as it is.
void skip_gl_probe_without_gpu();

}  // namespace ondaro::gtk
