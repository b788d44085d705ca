/*
 * Builds the application's main window, styles it, wires closing to hiding through `on_close` and
 * focus to clearing the urgency hint, then puts `content` inside and presents it only when `show`
 * is set.
 */
#include "gtk/main_window.h"

#include "app_config.h"
#include "gtk/app_icon.h"
#include "gtk/caret_blink.h"
#include "gtk/gtk_window_control.h"
#include "gtk/own_frame.h"

namespace ondaro::gtk {
namespace {

// Returning TRUE stops GTK's default handling, so the window is never destroyed; `on_close` is
// kept as a raw pointer and must outlive the window.
gboolean hide_instead_of_closing(GtkWidget*, GdkEvent*, gpointer window) {
  static_cast<WindowControl*>(window)->hide();
  return TRUE;
}

// Returning FALSE lets the window's other focus-in handling run as usual.
gboolean clear_attention(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  return FALSE;
}

}  // namespace

GtkWindow* create_main_window(GtkApplication* app, GtkWidget* content, GtkWidget* page, bool show,
                              WindowControl& on_close) {
  GtkWidget* widget = gtk_application_window_new(app);
  GtkWindow* window = GTK_WINDOW(widget);
  // The widget name is what the CSS selector window#main below matches, so the background applies
  // to this window only.
  gtk_widget_set_name(widget, kMainWindowLabel);
  gtk_window_set_role(window, kMainWindowLabel);
  gtk_window_set_title(window, "Ondaro");
  gtk_window_set_default_size(window, 520, 640);
  // Without a frame or resizing, the content's size request is what holds the window at 520 x 640.
  gtk_widget_set_size_request(content, 520, 640);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_decorated(window, FALSE);
  draw_own_frame(window);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window#main { background-color: #06060A; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so dropping ours here leaves the
  // style in place.
  g_object_unref(css);

  if (GList* icons = app_icon_pixbufs()) {
    gtk_window_set_icon_list(window, icons);
    gtk_window_set_default_icon_list(icons);
    // The window keeps its own references to the icons, so the list and its pixbufs are released
    // here.
    g_list_free_full(icons, g_object_unref);
  }

  g_signal_connect(widget, "delete-event", G_CALLBACK(hide_instead_of_closing), &on_close);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(clear_attention), nullptr);

  gtk_container_add(GTK_CONTAINER(window), content);
  gtk_widget_show(content);
  rest_caret_when_idle(window, page);
  if (show) gtk_window_present(window);
  return window;
}

}  // namespace ondaro::gtk
