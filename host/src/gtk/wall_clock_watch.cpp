/*
 * Reports clock jumps to the callback from two separate sources. One is a realtime timerfd,
 * watched on the main loop, that the kernel cancels whenever the clock is set. The other is
 * logind's PrepareForSleep signal, subscribed to once the system bus connection arrives
 * asynchronously. Either source may fail to start, and then the other one works alone.
 */
#include "gtk/wall_clock_watch.h"

#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace ondaro::gtk {

WallClockWatch::WallClockWatch(std::function<void()> jumped) : jumped_(std::move(jumped)) {
  timer_fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  // The fd is watched only once arming succeeded; if the timer cannot be made or armed, only the
  // bus source is left.
  if (timer_fd_ >= 0 && arm_timer())
    timer_source_ = g_unix_fd_add(timer_fd_, G_IO_IN, on_timer, this);
  // Off the main loop's way: a machine without a system bus simply has no
  // second source.
  cancellable_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, on_system_bus, this);
}

WallClockWatch::~WallClockWatch() {
  // Cancelling first makes a still-pending g_bus_get finish with no connection, so on_system_bus
  // returns before touching the freed watch.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  // The subscription is dropped while the connection it belongs to is still held.
  if (sleep_subscription_) g_dbus_connection_signal_unsubscribe(system_bus_, sleep_subscription_);
  if (system_bus_) g_object_unref(system_bus_);
  if (timer_source_) g_source_remove(timer_source_);
  if (timer_fd_ >= 0) close(timer_fd_);
}

bool WallClockWatch::arm_timer() {
  // Far in the future, absolute: it never rings, it is only cancelled when
  // the realtime clock moves against the monotonic one.
  itimerspec far{};
  // INT32_MAX seconds after the epoch, absolute, with TFD_TIMER_CANCEL_ON_SET: a read then fails
  // with ECANCELED after any discontinuous change of the realtime clock.
  far.it_value.tv_sec = static_cast<time_t>(INT32_MAX);
  return timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

gboolean WallClockWatch::on_timer(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<WallClockWatch*>(data);
  std::uint64_t expirations = 0;
  // The fd is non-blocking, so a wake-up without a cancellation gives EAGAIN or a count, and no
  // callback.
  const bool cancelled = read(fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
  // A cancelled timer stays cancelled until armed again, so it is re-armed before anything else;
  // if that fails the watch stops and the source is removed.
  if (!self->arm_timer()) {
    self->timer_source_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (cancelled && self->jumped_) self->jumped_();
  return G_SOURCE_CONTINUE;
}

void WallClockWatch::on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;  // cancelled (the watch is gone) or no system bus
  auto* self = static_cast<WallClockWatch*>(data);
  self->system_bus_ = bus;
  self->sleep_subscription_ = g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
      "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_sleep_signal, self, nullptr);
}

void WallClockWatch::on_sleep_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer data) {
  // g_variant_get is only valid on the matching type; the TRUE default means a malformed signal
  // never fires the callback.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean going_to_sleep = TRUE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  auto* self = static_cast<WallClockWatch*>(data);
  if (!going_to_sleep && self->jumped_) self->jumped_();
}

}  // namespace ondaro::gtk
