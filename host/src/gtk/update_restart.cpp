#include "gtk/update_restart.h"

#include <chrono>

#include "update/process_restart.h"

namespace ondaro::gtk {
namespace {

// How long the page may take to hand over its last change (a save of years
// of history takes a few seconds).
constexpr guint kPageBoundMs = 20000;
// How long the helper processes are given to end by themselves once the
// page is gone, checked this often; and again, after the event loop, before
// what is left is ended.
constexpr gint64 kChildrenBoundUs = 3 * G_USEC_PER_SEC;
constexpr guint kChildrenCheckMs = 20;
constexpr std::chrono::milliseconds kChildrenGrace{3000};

}  // namespace

UpdateRestart::~UpdateRestart() {
  if (page_bound_source_) g_source_remove(page_bound_source_);
  if (children_source_) g_source_remove(children_source_);
}

void UpdateRestart::request() {
  requested_ = true;
  g_idle_add(on_request, this);
}

gboolean UpdateRestart::on_request(gpointer self) {
  auto* restart = static_cast<UpdateRestart*>(self);
  // Kept running while the page ends, even once its window is gone.
  g_application_hold(restart->app_);
  if (!restart->end_page_) {
    restart->wait_for_children();
    return G_SOURCE_REMOVE;
  }
  restart->page_bound_source_ = g_timeout_add(kPageBoundMs, on_page_bound, restart);
  auto end_page = std::move(restart->end_page_);
  end_page([restart] { restart->wait_for_children(); });
  return G_SOURCE_REMOVE;
}

gboolean UpdateRestart::on_page_bound(gpointer self) {
  auto* restart = static_cast<UpdateRestart*>(self);
  restart->page_bound_source_ = 0;
  g_printerr("Ondaro: the page did not end in time for the restart\n");
  restart->wait_for_children();
  return G_SOURCE_REMOVE;
}

void UpdateRestart::wait_for_children() {
  if (waiting_for_children_) return;
  waiting_for_children_ = true;
  if (page_bound_source_) {
    g_source_remove(page_bound_source_);
    page_bound_source_ = 0;
  }
  children_deadline_ = g_get_monotonic_time() + kChildrenBoundUs;
  children_source_ = g_timeout_add(kChildrenCheckMs, on_children_check, this);
}

gboolean UpdateRestart::on_children_check(gpointer self) {
  auto* restart = static_cast<UpdateRestart*>(self);
  if (!update::child_processes().empty() && g_get_monotonic_time() < restart->children_deadline_)
    return G_SOURCE_CONTINUE;
  restart->children_source_ = 0;
  restart->finish();
  return G_SOURCE_REMOVE;
}

void UpdateRestart::finish() {
  if (finished_) return;
  finished_ = true;
  g_application_quit(app_);
  g_application_release(app_);
}

void UpdateRestart::release_single_instance_name() {
  // The application lets go of its name when its loop ends, without waiting
  // for the bus. Asking again and waiting for the answer on the same
  // connection makes sure the name is free before the new process asks.
  const char* id = g_application_get_application_id(app_);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus || !id) {
    if (bus) g_object_unref(bus);
    return;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", id),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  g_object_unref(bus);
}

std::string UpdateRestart::start(const std::filesystem::path& executable) {
  // Whatever this process started and has not ended yet would be left to
  // the new program, which never collects it: ended and collected first.
  if (const int forced = update::end_child_processes(kChildrenGrace))
    g_printerr("Ondaro: %d helper process(es) had to be ended before the restart\n", forced);
  return update::start_in_place(executable, update::own_arguments());
}

}  // namespace ondaro::gtk
