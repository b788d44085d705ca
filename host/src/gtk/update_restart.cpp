#include "gtk/update_restart.h"

#include "update/process_restart.h"

namespace ondaro::gtk {

void UpdateRestart::request() {
  requested_ = true;
  g_idle_add(
      [](gpointer app) -> gboolean {
        g_application_quit(G_APPLICATION(app));
        return G_SOURCE_REMOVE;
      },
      app_);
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
  return update::start_in_place(executable, update::own_arguments());
}

}  // namespace ondaro::gtk
