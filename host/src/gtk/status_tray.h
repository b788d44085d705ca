#pragma once
// The notification-area icon on an XEmbed system tray: left click toggles the
// window, right click opens the four-row menu.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/tray_click.h"
#include "platform/tray_icon.h"

namespace ondaro::gtk {

class StatusTray : public TrayIcon {
 public:
  struct Actions {
    std::function<void()> toggle;  // left click, on the release
    std::function<void()> show;    // menu row "show"
    std::function<void()> hide;    // menu row "hide"
    std::function<void()> quit;    // menu row "quit"
    std::function<void()> tray_changed;  // the icon was taken into a tray or left one
  };

  explicit StatusTray(Actions actions) : actions_(std::move(actions)) {}
  ~StatusTray() override;
  StatusTray(const StatusTray&) = delete;
  StatusTray& operator=(const StatusTray&) = delete;

  // Creates the icon "main-tray" with its tooltip and menu. False when the
  // icon could not be made.
  bool create(const std::string& tooltip, const std::string& status_label);
  // Takes the icon off the tray.
  void remove();

  bool exists() override { return icon_ != nullptr; }
  // Whether the display has an XEmbed tray to take the icon (asked of the X
  // server, so it is right even before the icon is embedded).
  bool shown() override;
  void set_tooltip(const std::string& tooltip) override;
  void rebuild_menu(const std::string& status_label) override;
  // The menu offers to hide the window while it is on screen, else to show it.
  void set_window_shown(bool shown);

 private:
  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static void on_popup(GtkStatusIcon*, guint button, guint time, gpointer self);
  static gboolean on_size_changed(GtkStatusIcon*, gint size, gpointer self);
  static void on_embedded(GObject*, GParamSpec*, gpointer self);

  Actions actions_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::string status_label_;
  bool window_shown_ = true;
  TrayClick click_;
};

}  // namespace ondaro::gtk
