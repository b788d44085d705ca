#pragma once
// The quick-open shortcut through the desktop's GlobalShortcuts portal
// (Wayland, where applications cannot grab keys). A session is opened, the
// desktop is asked what it already holds for Ondaro, and only when it holds
// nothing is the stored accelerator proposed for binding (the desktop may ask
// the user to confirm or change it, which then happens once, not at every
// start). A press arrives as Activated. What the answers mean is
// shortcut/portal_answers; this is the D-Bus side.
#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/hotkeys.h"
#include "shortcut/portal_answers.h"

namespace ondaro::gtk {

class PortalHotkeys : public Hotkeys {
 public:
  explicit PortalHotkeys(std::function<void()> on_press) : on_press_(std::move(on_press)) {}
  ~PortalHotkeys() override;
  PortalHotkeys(const PortalHotkeys&) = delete;
  PortalHotkeys& operator=(const PortalHotkeys&) = delete;

  // Whether the session's portal offers GlobalShortcuts.
  static bool available();

  void unregister_all() override;
  std::optional<std::string> register_shortcut(const shortcut::Accelerator& accelerator) override;
  HotkeyBinding binding() override;

  // The trigger proposed to the desktop, in the shortcuts notation:
  // "ALT+SHIFT+r". Empty when the key has no name there.
  static std::string preferred_trigger(const shortcut::Accelerator& accelerator);

 private:
  static void on_session_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self);
  static void on_list_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
  static void on_bind_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
  static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self);
  static void on_shortcuts_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer self);
  // The method call itself failed (no such method, access denied): the
  // Response it was to bring never comes.
  static void on_call_done(GObject* source, GAsyncResult* result, gpointer self);

  std::string request_path(const std::string& token) const;
  void await_response(const std::string& token, GDBusSignalCallback callback);
  void call(const char* method, GVariant* parameters, const char* object_path);
  void list();
  void bind();
  void settle(const shortcut::PortalStep& step);
  void close_session();

  std::function<void()> on_press_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* calls_ = nullptr;  // cancelled with the session
  std::string session_;            // the portal session's object path, once created
  std::string trigger_;            // proposed for the shortcut in force
  std::string app_id_;             // what the portal knows this program as
  std::string pending_;            // the method whose answer is awaited
  shortcut::PortalStep step_;
  bool waiting_ = false;           // for the session or the first answer about the shortcut
  guint response_id_ = 0;          // the Response being waited for
  guint activated_id_ = 0;
  guint changed_id_ = 0;
  unsigned token_counter_ = 0;
};

}  // namespace ondaro::gtk
