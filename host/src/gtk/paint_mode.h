#pragma once

namespace ondaro::gtk {

// Whether the machine has a GPU render node the web view can composite with.
// Without one the page is painted straight into the window (see app_web_view).
bool has_gpu_render_node();

// Call first thing, before GTK or WebKit start and before the web process is
// launched. Without a GPU nothing in the app process draws with OpenGL, yet
// GTK probes it (GLX) and WebKit opens an EGL display there, each loading the
// software GL driver and its compiler (about 25 MiB of memory and a few
// hundred milliseconds at start). GTK is told not to probe (GDK_GL, inherited
// by the web process too, unless the user set it) and this process is given no
// EGL vendor. The web process needs EGL and keeps it: the GL loader reads its
// vendor list once, at its first call here, and the variable that empties it
// is gone again before any other process starts.
void skip_gl_without_gpu();

}  // namespace ondaro::gtk
