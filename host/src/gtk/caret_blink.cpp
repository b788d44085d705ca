#include "gtk/caret_blink.h"

#include <initializer_list>

namespace ondaro::gtk {
namespace {

struct CaretRest {
  GtkSettings* settings = nullptr;
  guint seconds = 0;
  guint timer = 0;
  bool resting = false;
};

// A blink so slow that the caret stands still. Turning blinking off instead
// would keep WebKit's caret timer firing without pause while the caret shows:
// a few percent of a core, all day, for a caret that does not move.
constexpr gint kStillBlinkMs = G_MAXINT;

gboolean rest(gpointer data) {
  auto* caret = static_cast<CaretRest*>(data);
  caret->timer = 0;
  caret->resting = true;
  g_object_set(caret->settings, "gtk-cursor-blink-time", kStillBlinkMs, nullptr);
  return G_SOURCE_REMOVE;
}

gboolean wake(GtkWidget*, GdkEvent*, gpointer data) {
  auto* caret = static_cast<CaretRest*>(data);
  if (caret->resting) {
    // Back to whatever the desktop says, not to a value of our own.
    gtk_settings_reset_property(caret->settings, "gtk-cursor-blink-time");
    caret->resting = false;
  }
  if (caret->timer != 0) g_source_remove(caret->timer);
  caret->timer = g_timeout_add_seconds(caret->seconds, rest, caret);
  return FALSE;
}

void forget(gpointer data, GObject*) {
  auto* caret = static_cast<CaretRest*>(data);
  if (caret->timer != 0) g_source_remove(caret->timer);
  delete caret;
}

}  // namespace

void rest_caret_when_idle(GtkWindow* window, GtkWidget* content) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  gboolean blinks = FALSE;
  gint timeout = 0;
  g_object_get(settings, "gtk-cursor-blink", &blinks, "gtk-cursor-blink-timeout", &timeout, nullptr);
  if (!blinks || timeout <= 0 || timeout == G_MAXINT) return;

  auto* caret = new CaretRest{settings, static_cast<guint>(timeout)};
  // The content takes its input before the window would see it (it handles
  // clicks itself); the window tells when it takes focus.
  for (const char* signal : {"key-press-event", "button-press-event", "scroll-event"})
    g_signal_connect(content, signal, G_CALLBACK(wake), caret);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(wake), caret);
  g_object_weak_ref(G_OBJECT(window), forget, caret);
  wake(nullptr, nullptr, caret);
}

}  // namespace ondaro::gtk
