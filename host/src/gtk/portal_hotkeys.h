#pragma once
// The quick-open shortcut through the desktop's GlobalShortcuts portal
// (Wayland, where applications cannot grab keys): the stored accelerator is
// proposed, the desktop binds it (it may ask the user to confirm or change
// it) and reports the trigger it chose; a press arrives as Activated.
#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/hotkeys.h"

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
  static void on_bind_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
  static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self);
  static void on_shortcuts_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer self);

  std::string request_path(const std::string& token) const;
  guint await_response(const std::string& token, GDBusSignalCallback callback);
  void bind();
  void take_bound(GVariant* shortcuts);
  void close_session();

  std::function<void()> on_press_;
  GDBusConnection* bus_ = nullptr;
  std::string session_;       // the portal session's object path, once created
  std::string trigger_;       // proposed for the shortcut in force
  std::string bound_as_;      // what the desktop bound
  std::string note_;
  guint response_id_ = 0;     // the Response being waited for
  guint activated_id_ = 0;
  guint changed_id_ = 0;
  unsigned token_counter_ = 0;
  bool wanted_ = false;       // a shortcut is to be bound
};

}  // namespace ondaro::gtk
