#pragma once
// The restart after an installed update: the worker that installed it asks
// for it, the event loop ends, and once the tray icon and the window are gone
// the single-instance name is given up and the new program takes this
// process's place with the same arguments.
#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace ondaro::gtk {

class UpdateRestart {
 public:
  explicit UpdateRestart(GApplication* app) : app_(app) {}

  // Any thread: ends the event loop with a restart to follow.
  void request();
  bool requested() const { return requested_; }

  // Main thread, after the event loop and before the application object is
  // released: frees the single-instance name at once, so the new process
  // owns it instead of handing over to this one.
  void release_single_instance_name();

  // Starts `executable` in place of this process; returns only on failure,
  // with the reason.
  static std::string start(const std::filesystem::path& executable);

 private:
  GApplication* app_;
  std::atomic<bool> requested_{false};
};

}  // namespace ondaro::gtk
