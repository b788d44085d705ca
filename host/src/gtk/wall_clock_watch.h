#pragma once
// Tells when the wall clock jumps against the clock the main loop's timeouts
// run on: after the machine wakes from sleep (the timeouts' clock stood
// still meanwhile) or when the clock is set. Two sources, either may be
// missing: the kernel cancels a realtime timer armed to be told of clock
// changes, and logind says PrepareForSleep(false) on the system bus.
#include <gio/gio.h>

#include <functional>

namespace ondaro::gtk {

class WallClockWatch {
 public:
  explicit WallClockWatch(std::function<void()> jumped);
  ~WallClockWatch();
  WallClockWatch(const WallClockWatch&) = delete;
  WallClockWatch& operator=(const WallClockWatch&) = delete;

 private:
  bool arm_timer();
  static gboolean on_timer(gint fd, GIOCondition, gpointer self);
  static void on_system_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_sleep_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self);

  std::function<void()> jumped_;
  int timer_fd_ = -1;
  guint timer_source_ = 0;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* system_bus_ = nullptr;
  guint sleep_subscription_ = 0;
};

}  // namespace ondaro::gtk
