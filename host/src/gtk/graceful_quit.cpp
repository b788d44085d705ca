/*
 * Turns SIGTERM, SIGINT and SIGHUP into one graceful quit: the first request starts a bound timer
 * and asks flush for the page's newest document, and whichever comes first, the flush's callback
 * or the timer, calls finish, which quits the application once.
 */
#include "gtk/graceful_quit.h"

#include <glib-unix.h>

#include <csignal>

namespace ondaro::gtk {

GracefulQuit::GracefulQuit(GApplication* app, Flush flush, guint bound_ms)
    : app_(app), flush_(std::move(flush)), bound_ms_(bound_ms) {
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  // g_unix_signal_add delivers each signal on the main loop, so request runs on the main thread.
  for (int i = 0; i < 3; ++i) signal_sources_[i] = g_unix_signal_add(signals[i], on_signal, this);
}

GracefulQuit::~GracefulQuit() {
  for (guint source : signal_sources_)
    if (source) g_source_remove(source);
  if (bound_source_) g_source_remove(bound_source_);
}

gboolean GracefulQuit::on_signal(gpointer self) {
  static_cast<GracefulQuit*>(self)->request();
  // The handler stays installed; later signals reach request, which ignores them.
  return G_SOURCE_CONTINUE;
}

void GracefulQuit::request() {
  if (requested_) return;
  requested_ = true;
  // A page that never answers must not keep the program from ending.
  bound_source_ = g_timeout_add(bound_ms_, on_bound, this);
  flush_([this] { finish(); });
}

gboolean GracefulQuit::on_bound(gpointer self) {
  auto* quit = static_cast<GracefulQuit*>(self);
  quit->bound_source_ = 0;
  g_printerr("Ondaro: the page did not hand over its last change in time; ending with what was saved\n");
  quit->finish();
  return G_SOURCE_REMOVE;
}

void GracefulQuit::finish() {
  if (finished_) return;
  finished_ = true;
  if (bound_source_) {
    g_source_remove(bound_source_);
    bound_source_ = 0;
  }
  g_application_quit(app_);
}

}  // namespace ondaro::gtk
