#include "gtk/kde_global_shortcuts.h"

#include <cstring>
#include <string_view>

#include "app_config.h"
#include "shortcut/kde_keys.h"
#include "shortcut/portal_answers.h"

namespace ondaro::gtk {
namespace {

constexpr const char* kService = "org.kde.kglobalaccel";
constexpr const char* kPath = "/kglobalaccel";
constexpr const char* kInterface = "org.kde.KGlobalAccel";
constexpr const char* kComponentInterface = "org.kde.kglobalaccel.Component";
constexpr const char* kComponentName = "Ondaro";
constexpr const char* kActionName = "Show or hide Ondaro";
// The service's flags for setShortcut.
constexpr guint32 kSetPresent = 2;
constexpr guint32 kNoAutoloading = 4;
constexpr guint32 kIsDefault = 8;

// The action as the service names it: component and action, each by its
// id and by the name the settings show.
GVariant* action_id() {
  const std::string component(config::kAppId);
  const char* parts[] = {component.c_str(), shortcut::kQuickOpenShortcutId, kComponentName, kActionName, nullptr};
  return g_variant_new_strv(parts, -1);
}

GVariant* keys(int code) {
  GVariant* one = g_variant_new_int32(code);
  return g_variant_new_array(G_VARIANT_TYPE_INT32, &one, 1);
}

// The first combination of an "ai" answer; 0 for none.
int first_key(GVariant* list) {
  if (!list || g_variant_n_children(list) == 0) return 0;
  gint32 code = 0;
  g_variant_get_child(list, 0, "i", &code);
  return code;
}

bool desktop_is_plasma() {
  const char* desktops = g_getenv("XDG_CURRENT_DESKTOP");
  if (!desktops) return false;
  gchar** names = g_strsplit(desktops, ":", -1);
  bool found = false;
  for (gchar** name = names; *name; ++name) found = found || g_ascii_strcasecmp(*name, "KDE") == 0;
  g_strfreev(names);
  return found;
}

}  // namespace

KdeGlobalShortcuts::~KdeGlobalShortcuts() {
  release();
  g_clear_object(&bus_);
}

bool KdeGlobalShortcuts::available() {
  // Only where Plasma runs it: elsewhere the service may be started on
  // demand but grabs no keys under Wayland.
  if (!desktop_is_plasma()) return false;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  gboolean owned = FALSE;
  if (answer) {
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
  }
  return owned;
}

GVariant* KdeGlobalShortcuts::call(const char* method, GVariant* parameters, const char* reply_type,
                                   std::string* error) {
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus_, kService, kPath, kInterface, method, parameters,
                                                reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
  if (!reply && failure) {
    g_dbus_error_strip_remote_error(failure);
    if (error) *error = failure->message;
  }
  g_clear_error(&failure);
  return reply;
}

std::optional<std::string> KdeGlobalShortcuts::register_shortcut(const shortcut::Accelerator& accelerator) {
  release();
  refusal_.clear();
  const auto code = shortcut::kde_key_code(accelerator);
  if (!code) return refusal_ = "\"" + accelerator.key + "\" has no code the desktop's shortcuts know";
  if (!bus_) bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return refusal_ = "no session bus to reach the desktop";

  std::string error;
  GVariant* done = call("doRegister", g_variant_new("(@as)", action_id()), nullptr, &error);
  if (!done) return refusal_ = "the desktop's shortcut service did not take it (" + error + ")";
  g_variant_unref(done);
  // The stored accelerator is the default the desktop's settings can reset to.
  if (GVariant* ignored = call("setShortcut", g_variant_new("(@as@aiu)", action_id(), keys(*code), kIsDefault), "(ai)"))
    g_variant_unref(ignored);
  // At start (the first apply, which begins with unregistering) a key the
  // user gave it in the desktop's settings stays; a change made in Ondaro's
  // settings replaces it.
  const bool at_start = unregister_calls_ <= 1;
  const guint32 flags = at_start ? kSetPresent : kSetPresent | kNoAutoloading;
  GVariant* answer = call("setShortcut", g_variant_new("(@as@aiu)", action_id(), keys(*code), flags), "(ai)", &error);
  if (!answer) return refusal_ = "the desktop's shortcut service did not take it (" + error + ")";
  GVariant* list = g_variant_get_child_value(answer, 0);
  const int bound = first_key(list);
  g_variant_unref(list);
  g_variant_unref(answer);
  registered_ = true;
  if (bound == 0) {
    // The service leaves ours without a key when another shortcut holds the
    // combination, or when the user took the key off in its settings.
    release();
    return refusal_ =
               "the desktop holds no key for it (another shortcut has the combination, or the key was taken off "
               "in the desktop's Shortcuts settings)";
  }
  bound_as_ = shortcut::kde_key_text(bound);

  GVariant* path = call("getComponent", g_variant_new("(s)", std::string(config::kAppId).c_str()), "(o)");
  if (path) {
    const char* object_path = nullptr;
    g_variant_get(path, "(&o)", &object_path);
    pressed_id_ = g_dbus_connection_signal_subscribe(bus_, kService, kComponentInterface, "globalShortcutPressed",
                                                     object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_pressed, this,
                                                     nullptr);
    g_variant_unref(path);
  }
  // Older services send yourShortcutGotChanged (keys as "ai"), newer ones
  // yourShortcutsChanged (key sequences as "a(ai)"); both are read.
  changed_id_ = g_dbus_connection_signal_subscribe(bus_, kService, kInterface, nullptr, kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, on_keys_changed, this, nullptr);
  return std::nullopt;
}

void KdeGlobalShortcuts::on_pressed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant* parameters, gpointer data) {
  auto* self = static_cast<KdeGlobalShortcuts*>(data);
  const char* component = nullptr;
  const char* action = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssx)"))) return;
  g_variant_get(parameters, "(&s&sx)", &component, &action, nullptr);
  if (std::string_view(component) == config::kAppId && g_strcmp0(action, shortcut::kQuickOpenShortcutId) == 0 &&
      self->on_press_)
    self->on_press_();
}

void KdeGlobalShortcuts::on_keys_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<KdeGlobalShortcuts*>(data);
  GVariant* keys = nullptr;
  if (g_strcmp0(signal, "yourShortcutGotChanged") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(asai)"))) {
    keys = g_variant_get_child_value(parameters, 1);
  } else if (g_strcmp0(signal, "yourShortcutsChanged") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(asa(ai))"))) {
    // The first chord of the first sequence: a global shortcut is one combination.
    GVariant* sequences = g_variant_get_child_value(parameters, 1);
    if (g_variant_n_children(sequences) > 0) {
      GVariant* first = g_variant_get_child_value(sequences, 0);
      keys = g_variant_get_child_value(first, 0);
      g_variant_unref(first);
    } else {
      keys = g_variant_ref_sink(g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0));
    }
    g_variant_unref(sequences);
  } else {
    return;
  }
  GVariant* id = g_variant_get_child_value(parameters, 0);
  gsize parts = 0;
  const gchar** names = g_variant_get_strv(id, &parts);
  if (parts >= 2 && std::string_view(names[0]) == config::kAppId &&
      std::strcmp(names[1], shortcut::kQuickOpenShortcutId) == 0) {
    // The user changed (or removed) the key in the desktop's settings.
    self->bound_as_ = shortcut::kde_key_text(first_key(keys));
    self->refusal_ = self->bound_as_.empty() ? "the desktop's settings took the key off it" : "";
  }
  g_free(names);
  g_variant_unref(keys);
  g_variant_unref(id);
}

void KdeGlobalShortcuts::unregister_all() {
  ++unregister_calls_;
  release();
}

void KdeGlobalShortcuts::release() {
  if (!bus_) return;
  for (guint* id : {&pressed_id_, &changed_id_}) {
    if (*id) g_dbus_connection_signal_unsubscribe(bus_, *id);
    *id = 0;
  }
  // Inactive, not forgotten: a key the user gave it stays theirs.
  if (registered_)
    if (GVariant* done = call("setInactive", g_variant_new("(@as)", action_id()), nullptr)) g_variant_unref(done);
  registered_ = false;
  bound_as_.clear();
}

HotkeyBinding KdeGlobalShortcuts::binding() {
  if (!bound_as_.empty()) return {"kglobalaccel", bound_as_, ""};
  if (!refusal_.empty()) return {"kglobalaccel", "", "Not set: " + refusal_ + "."};
  return {"kglobalaccel", "", ""};
}

}  // namespace ondaro::gtk
