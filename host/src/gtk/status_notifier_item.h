#pragma once
// The tray icon as a StatusNotifierItem on the session bus: the tray of KDE
// Plasma, of GNOME's AppIndicator extension, XFCE, Cinnamon, LXQt and the
// wlroots bars, on X11 and Wayland alike. The menu is exported as a D-Bus
// menu; a left click reaches the item as Activate.
#include <gio/gio.h>

#include <functional>
#include <string>

namespace ondaro::gtk {

class StatusNotifierItem {
 public:
  struct Actions {
    std::function<void()> activate;      // left click
    std::function<void()> show;          // menu row "show"
    std::function<void()> hide;          // menu row "hide"
    std::function<void()> quit;          // menu row "quit"
    std::function<void()> host_changed;  // a tray host came or went
  };

  explicit StatusNotifierItem(Actions actions) : actions_(std::move(actions)) {}
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Exports the item and its menu and offers them to the desktop's watcher,
  // now and whenever a watcher appears. False without a session bus.
  bool create(const std::string& tooltip, const std::string& status_label);
  void remove();

  // Whether a watcher with at least one tray host shows items right now.
  bool host_present() const { return watcher_present_ && host_registered_; }
  void set_tooltip(const std::string& tooltip);
  void rebuild_menu(const std::string& status_label);
  // The menu offers to hide the window while it is on screen, else to show it.
  void set_window_shown(bool shown);

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                GVariant*, gpointer self);
  static void on_host_property(GObject* source, GAsyncResult* result, gpointer self);

  void register_with_watcher();
  void ask_for_host();
  void set_host(bool watcher, bool host);
  void emit(const char* signal, GVariant* parameters = nullptr);

  Actions actions_;
  GDBusConnection* bus_ = nullptr;
  guint object_id_ = 0;
  guint name_id_ = 0;
  guint watch_id_ = 0;
  guint host_signal_id_ = 0;
  GCancellable* cancellable_ = nullptr;
  GObject* menu_server_ = nullptr;  // DbusmenuServer
  std::string bus_name_;
  std::string tooltip_;
  std::string status_label_;
  bool window_shown_ = true;
  bool watcher_present_ = false;
  bool name_owned_ = false;  // the well-known name is ours: only then is the watcher told
  std::string watcher_owner_;  // the watcher's connection now, empty while there is none
  std::string told_watcher_;   // the watcher's connection that was told of the item
  bool host_registered_ = false;
};

}  // namespace ondaro::gtk
