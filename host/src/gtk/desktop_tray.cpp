/*
 * Shows one tray icon through whichever of two icons the desktop can take: the StatusNotifierItem
 * is offered from create on, and the XEmbed icon is made only on X11 while no host shows the item.
 * Both icons report changes through choose_soon, which runs choose on the main loop, and each text
 * or window-state change goes to both icons so whichever is shown stays current.
 */
#include "gtk/desktop_tray.h"

#include <gtk/gtk.h>

#include "gtk/display_kind.h"

namespace ondaro::gtk {

// Both icons get the same four actions, plus choose_soon as their change callback; the callback
// captures `this`, which is why the tray cannot be copied.
DesktopTray::DesktopTray(Actions actions)
    : actions_(std::move(actions)),
      item_({actions_.toggle, actions_.show, actions_.hide, actions_.quit, [this] { choose_soon(); }}),
      xembed_({actions_.toggle, actions_.show, actions_.hide, actions_.quit, [this] { choose_soon(); }}) {}

void DesktopTray::choose_soon() {
  // Only one idle choice is pending at a time, so several reports before the loop runs lead to a
  // single choose().
  if (choice_source_) return;
  choice_source_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* tray = static_cast<DesktopTray*>(self);
        tray->choice_source_ = 0;
        tray->choose();
        return G_SOURCE_REMOVE;
      },
      this);
}

void DesktopTray::create(const std::string& tooltip, const std::string& status_label) {
  if (created_) return;
  created_ = true;
  tooltip_ = tooltip;
  status_label_ = status_label;
  // Offered to a watcher all the time; unseen while there is no host.
  item_.create(tooltip_, status_label_);
  choose();
}

void DesktopTray::remove() {
  if (choice_source_) g_source_remove(choice_source_);
  choice_source_ = 0;
  item_.remove();
  xembed_.remove();
  created_ = false;
}

bool DesktopTray::shown() {
  if (!created_) return false;
  return item_.host_present() || (xembed_.exists() && xembed_.shown());
}

void DesktopTray::set_tooltip(const std::string& tooltip) {
  tooltip_ = tooltip;
  item_.set_tooltip(tooltip);
  xembed_.set_tooltip(tooltip);
}

void DesktopTray::rebuild_menu(const std::string& status_label) {
  status_label_ = status_label;
  item_.rebuild_menu(status_label);
  xembed_.rebuild_menu(status_label);
}

void DesktopTray::set_window_shown(bool shown) {
  item_.set_window_shown(shown);
  xembed_.set_window_shown(shown);
}

void DesktopTray::choose() {
  if (!created_) return;
  // A StatusNotifierItem host wins; on X11 without one, an XEmbed icon that
  // shows as soon as a tray takes it (also one that starts later).
  if (item_.host_present()) {
    xembed_.remove();
  } else if (on_x11_display() && !xembed_.exists()) {
    xembed_.create(tooltip_, status_label_);
  }
  // shown_changed fires only when the combined answer flips, not on every report from an icon.
  const bool now = shown();
  if (now != last_shown_) {
    last_shown_ = now;
    if (actions_.shown_changed) actions_.shown_changed();
  }
}

}  // namespace ondaro::gtk
