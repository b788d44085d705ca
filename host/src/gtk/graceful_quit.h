#pragma once
// Ending the program without losing a change: Quit in the tray, SIGTERM,
// SIGINT and SIGHUP (a logout; the session bus closing raises SIGTERM too)
// first let the page hand over its newest document, then end the event
// loop; the save writer writes what is queued before the process exits.
#include <gtk/gtk.h>

#include <functional>

namespace ondaro::gtk {

class GracefulQuit {
 public:
  // `flush` asks the page for its newest document and calls its argument
  // once that has been handed over (or the page cannot answer).
  using Flush = std::function<void(std::function<void()> flushed)>;

  GracefulQuit(GApplication* app, Flush flush, guint bound_ms);
  GracefulQuit(const GracefulQuit&) = delete;
  GracefulQuit& operator=(const GracefulQuit&) = delete;
  ~GracefulQuit();

  // Main thread. A second request while the first waits changes nothing.
  void request();
  bool requested() const { return requested_; }

 private:
  static gboolean on_signal(gpointer self);
  static gboolean on_bound(gpointer self);
  void finish();

  GApplication* app_;
  Flush flush_;
  guint bound_ms_;
  bool requested_ = false;
  bool finished_ = false;
  guint bound_source_ = 0;
  guint signal_sources_[3] = {0, 0, 0};
};

}  // namespace ondaro::gtk
