#pragma once
// The quick-open shortcut on KDE Plasma under Wayland, through the desktop's
// own global shortcut service (org.kde.kglobalaccel on the session bus), the
// way Plasma's own programs set theirs. The shortcuts portal there is made
// for sandboxed apps: it knows a program started by hand by no app id, binds
// nothing for it and opens the desktop's Shortcuts settings at every start.
// Here the shortcut shows in those settings under "Ondaro"; a key the user
// gives it there wins over the stored one at the next start.
#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/hotkeys.h"

namespace ondaro::gtk {

class KdeGlobalShortcuts : public Hotkeys {
 public:
  explicit KdeGlobalShortcuts(std::function<void()> on_press) : on_press_(std::move(on_press)) {}
  ~KdeGlobalShortcuts() override;
  KdeGlobalShortcuts(const KdeGlobalShortcuts&) = delete;
  KdeGlobalShortcuts& operator=(const KdeGlobalShortcuts&) = delete;

  // A Plasma session whose shortcut service runs.
  static bool available();

  void unregister_all() override;
  std::optional<std::string> register_shortcut(const shortcut::Accelerator& accelerator) override;
  HotkeyBinding binding() override;

 private:
  static void on_pressed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer self);
  static void on_keys_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self);
  GVariant* call(const char* method, GVariant* parameters, const char* reply_type, std::string* error = nullptr);
  // Stops listening and leaves the shortcut inactive (not forgotten).
  void release();

  std::function<void()> on_press_;
  GDBusConnection* bus_ = nullptr;
  guint pressed_id_ = 0;
  guint changed_id_ = 0;
  bool registered_ = false;
  unsigned unregister_calls_ = 0;  // every apply starts with one
  std::string bound_as_;
  std::string refusal_;   // why the last registration bound nothing
};

}  // namespace ondaro::gtk
