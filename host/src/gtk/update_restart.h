#pragma once
// The restart after an installed update: the worker that installed it asks
// for it; on the event loop the page hands over its last change and ends,
// and its helper processes are given time to end too; then the event loop
// ends, and once the tray icon and the window are gone the single-instance
// name is given up and the new program takes this process's place with the
// same arguments.
#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace ondaro::gtk {

class UpdateRestart {
 public:
  // Ends the page (see AppWebView::end_page) and calls its argument after.
  using PageEnding = std::function<void(std::function<void()> ended)>;

  explicit UpdateRestart(GApplication* app) : app_(app) {}
  UpdateRestart(const UpdateRestart&) = delete;
  UpdateRestart& operator=(const UpdateRestart&) = delete;
  ~UpdateRestart();

  // Main thread, once the page exists; none again before it goes.
  void set_page_ending(PageEnding end_page) { end_page_ = std::move(end_page); }

  // Any thread: ends the event loop with a restart to follow.
  void request();
  bool requested() const { return requested_; }

  // Main thread, after the event loop and before the application object is
  // released: frees the single-instance name at once, so the new process
  // owns it instead of handing over to this one.
  void release_single_instance_name();

  // Collects the processes this one started, then starts `executable` in
  // place of this process; returns only on failure, with the reason.
  static std::string start(const std::filesystem::path& executable);

 private:
  static gboolean on_request(gpointer self);
  static gboolean on_page_bound(gpointer self);
  static gboolean on_children_check(gpointer self);
  void wait_for_children();
  void finish();

  GApplication* app_;
  PageEnding end_page_;
  std::atomic<bool> requested_{false};
  // Main loop only.
  bool waiting_for_children_ = false;
  bool finished_ = false;
  gint64 children_deadline_ = 0;
  guint page_bound_source_ = 0;
  guint children_source_ = 0;
};

}  // namespace ondaro::gtk
