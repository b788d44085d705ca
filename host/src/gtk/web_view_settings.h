#pragma once
// How the app's web view is made: its settings, the web context that keeps
// the page's storage, the marker that tells the page it runs in the app, and
// the start-up trace of its first frame.
#include <webkit2/webkit2.h>

#include <string>

namespace ondaro::gtk {

std::string shell_marker_script(bool paints_directly);
WebKitSettings* make_settings();
WebKitWebContext* new_persistent_context();
// Connected to "load-changed" with ONDARO_STARTUP_TRACE set.
void trace_first_frame(WebKitWebView* view, WebKitLoadEvent event, gpointer);

}  // namespace ondaro::gtk
