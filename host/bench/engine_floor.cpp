// The least a WebKitGTK window costs on this machine: a frameless window of
// the app's size whose web view is set up as the app's is on a machine
// without a GPU (painted straight into the window, the document-viewer cache
// model), showing one large line of text whose last digit changes N times a
// second (N = 0: never). engine_floor.py measures it from outside, beside
// Chromium showing the app's countdown.
//
//   engine_floor [changes-per-second]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string page(int changes_per_second) {
  char script[256];
  std::snprintf(script, sizeof script,
                "const n = %d; let i = 0; const t = document.getElementById('t');"
                "if (n > 0) setInterval(() => { i = (i + 1) %% 10; t.textContent = '25:0' + i; }, 1000 / n);",
                changes_per_second);
  return std::string("<!doctype html><html><head><meta charset=utf-8><style>"
                     "html,body{margin:0;height:100%;background:#141a24;color:#eef2f8;font:600 72px sans-serif}"
                     "p{margin:0;padding:220px 0 0 140px}</style></head><body><p id=t>25:00</p><script>") +
         script + "</script></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  const int changes_per_second = argc > 1 ? std::atoi(argv[1]) : 0;
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "engine floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 520, 640);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_html(view, page(changes_per_second).c_str(), "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
