/*
 * Drives the GlobalShortcuts portal over the session bus as a chain of asynchronous requests.
 * register_shortcut closes any earlier session and sends CreateSession; its Response leads to
 * ListShortcuts, and that answer may lead to BindShortcuts. Before each method call, the code
 * subscribes to the Response signal on that request's own object path, built from the bus's unique
 * name and a fresh token; call() records the method in pending_ so on_call_done can tell which
 * step failed. Each outcome ends in settle(), which stores the step that binding() reports. Once a
 * session is open, Activated and ShortcutsChanged for it reach on_press_ or step_, and
 * close_session cancels and unsubscribes all of it.
 */
#include "gtk/portal_hotkeys.h"

#include <gdk/gdk.h>

#include <vector>

#include "gtk/accelerator_keys.h"

namespace ondaro::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kDescription = "Show or hide Ondaro";

// Turns an a(sa{sv}) array into id and trigger pairs. A shortcut without a trigger_description
// gets an empty trigger, and a null array gives an empty list.
std::vector<shortcut::PortalShortcut> shortcuts_of(GVariant* shortcuts) {
  std::vector<shortcut::PortalShortcut> found;
  if (!shortcuts) return found;
  GVariantIter iter;
  const char* id = nullptr;
  GVariant* properties = nullptr;
  g_variant_iter_init(&iter, shortcuts);
  // With &s the id points into the array and is copied when the pair is built. With @a{sv} each
  // pass gets a new reference, which is released at the end of the pass.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    const char* trigger = nullptr;
    // A missing or differently typed entry leaves trigger null, which becomes an empty text below.
    if (!g_variant_lookup(properties, "trigger_description", "&s", &trigger)) trigger = nullptr;
    found.push_back({id, trigger ? trigger : ""});
    g_variant_unref(properties);
  }
  return found;
}

// A Response's code and its "shortcuts" member.
shortcut::PortalAnswer answer_of(GVariant* parameters, GVariant** results_out = nullptr) {
  shortcut::PortalAnswer answer;
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  answer.response = response;
  // Only a shortcuts member of exactly type a(sa{sv}) is read. Any other type is treated as absent
  // and leaves answer.shortcuts empty.
  if (GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
    answer.shortcuts = shortcuts_of(shortcuts);
    g_variant_unref(shortcuts);
  }
  // A caller that asks for the results takes over this reference and must unref it, as
  // on_session_response does.
  if (results_out)
    *results_out = results;
  else
    g_variant_unref(results);
  return answer;
}

// Reads this process's cgroup file and leaves the app id to shortcut::portal_app_id; if the file
// cannot be read, the id is empty.
std::string own_app_id() {
  gchar* text = nullptr;
  if (!g_file_get_contents("/proc/self/cgroup", &text, nullptr, nullptr)) return {};
  std::string id = shortcut::portal_app_id(text);
  g_free(text);
  return id;
}

}  // namespace

PortalHotkeys::~PortalHotkeys() {
  close_session();
  g_clear_object(&bus_);
}

// A blocking probe of at most 5 seconds. Reading the interface's version property succeeds only
// when the portal exports GlobalShortcuts. It takes and releases its own bus reference and leaves
// bus_ untouched.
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

// Example: Control and Shift on a key whose keyval is named "r" give "CTRL+SHIFT+r". Modifiers are
// always written in the order CTRL, ALT, SHIFT. A zero keyval, or one GDK cannot name, gives an
// empty text.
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
  // Example: the unique name ":1.42" becomes "1_42", so the path ends in
  // ".../request/1_42/ondaro3".
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without the ':'
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void PortalHotkeys::await_response(const std::string& token, GDBusSignalCallback callback) {
  // Only one Response is awaited at a time, so the previous step's subscription is dropped before
  // the new one is made.
  if (response_id_) g_dbus_connection_signal_unsubscribe(bus_, response_id_);
  // Subscribed before the call, so that a quick answer is not missed.
  response_id_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, "org.freedesktop.portal.Request", "Response",
                                                    request_path(token).c_str(), nullptr,
                                                    G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
}

void PortalHotkeys::call(const char* method, GVariant* parameters, const char* object_path) {
  // pending_ is overwritten on every call; on_call_done reads it to decide what a failure means.
  pending_ = method;
  // Every call shares calls_, so cancelling it in close_session aborts all calls still in flight.
  // A timeout of -1 uses the bus default.
  g_dbus_connection_call(bus_, kPortalName, object_path, kShortcutsInterface, method, parameters,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, calls_, on_call_done, this);
}

void PortalHotkeys::on_call_done(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return;  // the Response follows
  }
  // Cancelled: the session is gone, and maybe this object too.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  // self is dereferenced only after the cancelled case has returned, since cancellation comes from
  // close_session, which the destructor also runs.
  auto* self = static_cast<PortalHotkeys*>(data);
  g_dbus_error_strip_remote_error(error);
  const std::string why = error->message;
  g_error_free(error);
  // CreateSession and BindShortcuts failures settle with the error text. A failed ListShortcuts is
  // not final.
  if (self->pending_ == "CreateSession")
    self->settle(shortcut::after_session({}, false, why));
  else if (self->pending_ == "ListShortcuts")
    self->bind();  // the desktop would not say what it holds: ask for it
  else
    self->settle(shortcut::after_bind({}, self->app_id_, why));
}

// Returns at once. A text comes back only for failures found before any bus call; otherwise the
// result is nullopt, and the outcome arrives later through settle() and binding().
std::optional<std::string> PortalHotkeys::register_shortcut(const shortcut::Accelerator& accelerator) {
  close_session();
  trigger_ = preferred_trigger(accelerator);
  // Checked before the bus is touched, so a key without a name never opens a session.
  if (trigger_.empty()) return "\"" + accelerator.key + "\" has no name the desktop knows";
  if (!bus_) bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return std::string("no session bus to reach the desktop");
  if (app_id_.empty()) app_id_ = own_app_id();
  // Set before any call, so binding() reports a registration in progress until settle clears it.
  waiting_ = true;
  calls_ = g_cancellable_new();

  // Each request takes a new counter value, so a late Response to an earlier request never matches
  // the current path. The session token reuses the same number.
  const std::string token = "ondaro" + std::to_string(++token_counter_);
  await_response(token, on_session_response);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(("ondaro_session" + std::to_string(token_counter_)).c_str()));
  call("CreateSession", g_variant_new("(a{sv})", &options), kPortalPath);
  return std::nullopt;
}

void PortalHotkeys::on_session_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                        GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  // A Response that arrives after settle or close_session has cleared waiting_ is ignored.
  if (!self->waiting_) return;
  GVariant* results = nullptr;
  const shortcut::PortalAnswer answer = answer_of(parameters, &results);
  const char* handle = nullptr;
  // The handle is read only from a successful answer. It borrows from results, so it is copied
  // into session_ before results is released.
  if (answer.response == 0 && !g_variant_lookup(results, "session_handle", "&s", &handle)) handle = nullptr;
  if (handle) self->session_ = handle;
  g_variant_unref(results);
  // session_ is empty here unless this answer set it, because register_shortcut's close_session
  // cleared it.
  const shortcut::PortalStep step = shortcut::after_session(answer, !self->session_.empty());
  if (step.next != shortcut::PortalStep::Next::list) {
    self->settle(step);
    return;
  }
  // Subscribed once the session exists and before listing, so presses and changes for it are not
  // missed; close_session drops both ids.
  self->activated_id_ = g_dbus_connection_signal_subscribe(self->bus_, kPortalName, kShortcutsInterface, "Activated",
                                                           kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                           on_activated, self, nullptr);
  self->changed_id_ = g_dbus_connection_signal_subscribe(self->bus_, kPortalName, kShortcutsInterface,
                                                         "ShortcutsChanged", kPortalPath, nullptr,
                                                         G_DBUS_SIGNAL_FLAGS_NONE, on_shortcuts_changed, self,
                                                         nullptr);
  self->list();
}

void PortalHotkeys::list() {
  const std::string token = "ondaro" + std::to_string(++token_counter_);
  await_response(token, on_list_response);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  call("ListShortcuts", g_variant_new("(oa{sv})", session_.c_str(), &options), kPortalPath);
}

void PortalHotkeys::on_list_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  const shortcut::PortalStep step = shortcut::after_list(answer_of(parameters));
  // Only a bind step leads on; any other step ends the attempt.
  if (step.next == shortcut::PortalStep::Next::bind)
    self->bind();
  else
    self->settle(step);
}

// Proposes the single quick-open shortcut with its description and trigger_. The empty string
// between the shortcuts and the options is the parent-window argument.
void PortalHotkeys::bind() {
  const std::string token = "ondaro" + std::to_string(++token_counter_);
  await_response(token, on_bind_response);
  GVariantBuilder shortcut;
  g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string(kDescription));
  g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger", g_variant_new_string(trigger_.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut::kQuickOpenShortcutId, &shortcut);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  call("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options),
       kPortalPath);
}

void PortalHotkeys::on_bind_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  self->settle(shortcut::after_bind(answer_of(parameters), self->app_id_));
}

// The step becomes what binding() reports, and the Response subscription goes. The session and its
// Activated and ShortcutsChanged subscriptions stay.
void PortalHotkeys::settle(const shortcut::PortalStep& step) {
  step_ = step;
  waiting_ = false;
  pending_.clear();
  if (response_id_) g_dbus_connection_signal_unsubscribe(bus_, response_id_);
  response_id_ = 0;
}

void PortalHotkeys::on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  const char* session = nullptr;
  const char* id = nullptr;
  // The timestamp and options are skipped by passing null. Only presses for this session and this
  // shortcut id reach on_press_.
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  if (self->session_ == session && g_strcmp0(id, shortcut::kQuickOpenShortcutId) == 0 && self->on_press_)
    self->on_press_();
}

void PortalHotkeys::on_shortcuts_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                         GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalHotkeys*>(data);
  const char* session = nullptr;
  GVariant* shortcuts = nullptr;
  g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
  // While the first answer is still awaited, changes are ignored so they do not overwrite the step
  // about to be settled.
  if (self->session_ == session && !self->waiting_) self->step_ = shortcut::after_change(shortcuts_of(shortcuts));
  g_variant_unref(shortcuts);
}

// Runs before each registration, on unregister_all and from the destructor. Each handle is
// checked, so it also runs through when nothing was opened.
void PortalHotkeys::close_session() {
  waiting_ = false;
  step_ = {};
  pending_.clear();
  if (calls_) {
    // Cancelled before the reference is released, so pending call callbacks see
    // G_IO_ERROR_CANCELLED and return before using this object.
    g_cancellable_cancel(calls_);
    g_clear_object(&calls_);
  }
  if (!bus_) return;
  for (guint* id : {&response_id_, &activated_id_, &changed_id_}) {
    if (*id) g_dbus_connection_signal_unsubscribe(bus_, *id);
    *id = 0;
  }
  // Close is sent with no cancellable and no callback, so its answer never comes back to this
  // object.
  if (!session_.empty())
    g_dbus_connection_call(bus_, kPortalName, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  session_.clear();
}

void PortalHotkeys::unregister_all() { close_session(); }

HotkeyBinding PortalHotkeys::binding() {
  // Nothing registered (the shortcut is disabled): nothing to tell.
  if (!waiting_ && step_.next == shortcut::PortalStep::Next::unavailable && step_.reason.empty())
    return {"portal", "", ""};
  // Otherwise the wording comes from shortcut::portal_binding, which is told whether an answer is
  // still awaited.
  return shortcut::portal_binding(step_, waiting_);
}

}  // namespace ondaro::gtk
