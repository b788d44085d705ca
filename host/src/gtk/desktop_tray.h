#pragma once
// The one tray icon "main-tray", on whichever tray the desktop has: a
// StatusNotifierItem host when there is one (KDE, GNOME with the AppIndicator
// extension, XFCE, wlroots bars), else an XEmbed tray on X11. Never both at
// once: the XEmbed icon is taken away while a StatusNotifierItem host shows
// the item. With neither, the icon waits unseen and shown() says so.
#include <functional>
#include <string>

#include "gtk/status_notifier_item.h"
#include "gtk/status_tray.h"
#include "platform/tray_icon.h"

namespace ondaro::gtk {

class DesktopTray : public TrayIcon {
 public:
  struct Actions {
    std::function<void()> toggle;         // left click
    std::function<void()> show;           // menu row "show"
    std::function<void()> hide;           // menu row "hide"
    std::function<void()> quit;           // menu row "quit"
    std::function<void()> shown_changed;  // a tray came or went
  };

  explicit DesktopTray(Actions actions);
  ~DesktopTray() override { remove(); }
  DesktopTray(const DesktopTray&) = delete;
  DesktopTray& operator=(const DesktopTray&) = delete;

  void create(const std::string& tooltip, const std::string& status_label);
  void remove();

  bool exists() override { return created_; }
  bool shown() override;
  void set_tooltip(const std::string& tooltip) override;
  void rebuild_menu(const std::string& status_label) override;
  // Whether the window is on screen (visible, not minimised), which the
  // menu's row under the status follows.
  void set_window_shown(bool shown);

 private:
  void choose();
  // Changes are reported from inside the icons' own signal handlers, where
  // an icon must not be taken away: the choice runs from the main loop.
  void choose_soon();

  unsigned choice_source_ = 0;
  Actions actions_;
  StatusNotifierItem item_;
  StatusTray xembed_;
  bool created_ = false;
  bool last_shown_ = false;
  std::string tooltip_;
  std::string status_label_;
};

}  // namespace ondaro::gtk
