#include "gtk/portal_hotkeys.h"

#include <gdk/gdk.h>

#include "gtk/accelerator_keys.h"

namespace ondaro::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "quick-open";
constexpr const char* kDescription = "Show or hide Ondaro";

}  // namespace

PortalHotkeys::~PortalHotkeys() {
  close_session();
  g_clear_object(&bus_);
}

bool PortalHotkeys::available() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  g_object_unref(bus);
  if (!answer) return false;
  g_variant_unref(answer);
  return true;
}

std::string PortalHotkeys::preferred_trigger(const shortcut::Accelerator& accelerator) {
  const guint keyval = keyval_of(accelerator);
  const char* name = keyval ? gdk_keyval_name(keyval) : nullptr;
  if (!name) return {};
  std::string trigger;
  if (accelerator.modifiers & shortcut::kControl) trigger += "CTRL+";
  if (accelerator.modifiers & shortcut::kAlt) trigger += "ALT+";
  if (accelerator.modifiers & shortcut::kShift) trigger += "SHIFT+";
  return trigger + name;
}

std::string PortalHotkeys::request_path(const std::string& token) const {
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without the ':'
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

guint PortalHotkeys::await_response(const std::string& token, GDBusSignalCallback callback) {
  if (response_id_) g_dbus_connection_signal_unsubscribe(bus_, response_id_);
  // Subscribed before the call, so that a quick answer is not missed.
  response_id_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, "org.freedesktop.portal.Request", "Response",
                                                    request_path(token).c_str(), nullptr,
                                                    G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
  return response_id_;
}

std::optional<std::string> PortalHotkeys::register_shortcut(const shortcut::Accelerator& accelerator) {
  close_session();
  trigger_ = preferred_trigger(accelerator);
  if (trigger_.empty()) return "\"" + accelerator.key + "\" has no name the desktop knows";
  if (!bus_) bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return std::string("no session bus to reach the desktop");
  wanted_ = true;
  note_ = "Waiting for the desktop to bind it";

  const std::string token = "ondaro" + std::to_string(++token_counter_);
  await_response(token, on_session_response);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(("ondaro_session" + std::to_string(token_counter_)).c_str()));
  g_dbus_connection_call(bus_, kPortalName, kPortalPath, kShortcutsInterface, "CreateSession",
                         g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
  return std::nullopt;
}

void PortalHotkeys::on_session_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                        GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  const char* handle = nullptr;
  if (response == 0) g_variant_lookup(results, "session_handle", "&s", &handle);
  if (handle && self->wanted_) {
    self->session_ = handle;
    self->activated_id_ = g_dbus_connection_signal_subscribe(self->bus_, kPortalName, kShortcutsInterface, "Activated",
                                                             kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             on_activated, self, nullptr);
    self->changed_id_ = g_dbus_connection_signal_subscribe(self->bus_, kPortalName, kShortcutsInterface,
                                                           "ShortcutsChanged", kPortalPath, nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, on_shortcuts_changed, self,
                                                           nullptr);
    self->bind();
  } else if (self->wanted_) {
    self->note_ = "The desktop refused system-wide shortcuts";
  }
  g_variant_unref(results);
}

void PortalHotkeys::bind() {
  const std::string token = "ondaro" + std::to_string(++token_counter_);
  await_response(token, on_bind_response);
  GVariantBuilder shortcut;
  g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string(kDescription));
  g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger", g_variant_new_string(trigger_.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &shortcut);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_dbus_connection_call(bus_, kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts",
                         g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void PortalHotkeys::on_bind_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  if (response == 0) {
    if (GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
      self->take_bound(shortcuts);
      g_variant_unref(shortcuts);
    } else {
      self->take_bound(nullptr);
    }
  } else {
    self->bound_as_.clear();
    self->note_ = response == 1 ? "Not bound: the request was cancelled in the desktop's dialog"
                                : "The desktop could not bind it";
  }
  g_variant_unref(results);
}

void PortalHotkeys::take_bound(GVariant* shortcuts) {
  bound_as_.clear();
  if (shortcuts) {
    GVariantIter iter;
    const char* id = nullptr;
    GVariant* properties = nullptr;
    g_variant_iter_init(&iter, shortcuts);
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
      const char* trigger = nullptr;
      if (g_strcmp0(id, kShortcutId) == 0 && g_variant_lookup(properties, "trigger_description", "&s", &trigger))
        bound_as_ = trigger ? trigger : "";
      g_variant_unref(properties);
    }
  }
  note_ = bound_as_.empty() ? "The desktop has not assigned a key to it yet" : "";
}

void PortalHotkeys::on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  if (self->session_ == session && g_strcmp0(id, kShortcutId) == 0 && self->on_press_) self->on_press_();
}

void PortalHotkeys::on_shortcuts_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                         GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  const char* session = nullptr;
  GVariant* shortcuts = nullptr;
  g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
  if (self->session_ == session) self->take_bound(shortcuts);
  g_variant_unref(shortcuts);
}

void PortalHotkeys::close_session() {
  wanted_ = false;
  if (!bus_) return;
  for (guint* id : {&response_id_, &activated_id_, &changed_id_}) {
    if (*id) g_dbus_connection_signal_unsubscribe(bus_, *id);
    *id = 0;
  }
  if (!session_.empty())
    g_dbus_connection_call(bus_, kPortalName, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  session_.clear();
  bound_as_.clear();
  note_.clear();
}

void PortalHotkeys::unregister_all() { close_session(); }

HotkeyBinding PortalHotkeys::binding() { return {"portal", bound_as_, note_}; }

}  // namespace ondaro::gtk
