/*
 * Shows the app icon in an XEmbed tray through GtkStatusIcon and turns its events into the Actions
 * callbacks. A left press is recorded in click_, and the matching release over the icon runs
 * toggle; the right button's popup-menu signal pops up menu_, which rebuild_menu builds again from
 * tray_menu_rows whenever the label or window_shown_ changes. Nothing else takes effect until
 * create has made icon_. remove disconnects every handler bound to this and frees the menu and
 * icon, and the destructor calls it.
 */
#include "gtk/status_tray.h"

#include "app/tray_menu.h"
#include "gtk/app_icon.h"
#include "gtk/display_kind.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

// GtkStatusIcon is the XEmbed tray icon: the only one that reports a left
// click on every tray host we target.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace ondaro::gtk {
namespace {


// data points at a member of actions_, so it lives as long as the StatusTray; an empty
// std::function is skipped rather than called.
void run_row(GtkMenuItem*, gpointer data) {
  auto* action = static_cast<std::function<void()>*>(data);
  if (action && *action) (*action)();
}

}  // namespace

StatusTray::~StatusTray() { remove(); }

bool StatusTray::create(const std::string& tooltip, const std::string& status_label) {
  // A second create keeps the existing icon and returns true without touching the tooltip or menu.
  if (icon_) return true;
  // 22 pixels is only the starting size; on_size_changed swaps in a pixbuf of the size the tray
  // asks for.
  GdkPixbuf* pixbuf = app_icon_pixbuf(22);
  if (!pixbuf) return false;
  icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
  // The icon keeps its own reference to the pixbuf, so this one is dropped.
  g_object_unref(pixbuf);
  if (!icon_) return false;
  gtk_status_icon_set_name(icon_, "main-tray");
  gtk_status_icon_set_title(icon_, "Ondaro");
  // The icon's own "activate" fires on the press; the click is handled here
  // on the release instead.
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup), this);
  g_signal_connect(icon_, "size-changed", G_CALLBACK(on_size_changed), this);
  g_signal_connect(icon_, "notify::embedded", G_CALLBACK(on_embedded), this);
  set_tooltip(tooltip);
  // This comes after icon_ is set, because without an icon rebuild_menu only stores the label.
  rebuild_menu(status_label);
  gtk_status_icon_set_visible(icon_, TRUE);
  return true;
}

// Safe to call twice or before create, since both pointers are checked and reset.
void StatusTray::remove() {
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    menu_ = nullptr;
  }
  if (icon_) {
    // Disconnecting first means no signal can reach this object once it is gone.
    g_signal_handlers_disconnect_by_data(icon_, this);
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
    icon_ = nullptr;
  }
}

// Asks whether any client owns the tray selection of the default screen, e.g.
// "_NET_SYSTEM_TRAY_S0" for screen 0. False with no icon, off X11, or in a build without X11.
bool StatusTray::shown() {
#ifdef GDK_WINDOWING_X11
  if (!icon_ || !on_x11_display()) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  return XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, selection.c_str(), False)) != None;
#else
  return false;
#endif
}

void StatusTray::on_embedded(GObject*, GParamSpec*, gpointer self) {
  auto* tray = static_cast<StatusTray*>(self);
  if (tray->actions_.tray_changed) tray->actions_.tray_changed();
}

void StatusTray::set_tooltip(const std::string& tooltip) {
  if (icon_) gtk_status_icon_set_tooltip_text(icon_, tooltip.c_str());
}

void StatusTray::set_window_shown(bool shown) {
  // An unchanged state skips the rebuild.
  if (shown == window_shown_) return;
  window_shown_ = shown;
  rebuild_menu(status_label_);
}

void StatusTray::rebuild_menu(const std::string& status_label) {
  // Stored before the icon check, so set_window_shown can rebuild with the latest label.
  status_label_ = status_label;
  if (!icon_) return;
  GtkWidget* menu = gtk_menu_new();
  // Sinking the floating reference makes menu_ an owned reference, released in remove and when the
  // menu is replaced.
  g_object_ref_sink(menu);
  for (const auto& row : tray_menu_rows(status_label, window_shown_)) {
    GtkWidget* item = row.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(row.text.c_str());
    if (!row.separator) {
      gtk_widget_set_name(item, row.id.c_str());
      gtk_widget_set_sensitive(item, row.enabled);
      // A row with any other id gets no handler: it is shown, enabled or not as the row says, but
      // does nothing.
      std::function<void()>* action = row.id == "show"   ? &actions_.show
                                      : row.id == "hide" ? &actions_.hide
                                      : row.id == "quit" ? &actions_.quit
                                                         : nullptr;
      if (action) g_signal_connect(item, "activate", G_CALLBACK(run_row), action);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  // The old menu goes only once the new one is complete, so menu_ never names a freed widget.
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  menu_ = menu;
}

gboolean StatusTray::on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  // Only a single press reaches click_; double- and triple-click events of the left button are
  // still swallowed by returning TRUE.
  if (event->button != TrayClick::kLeftButton) return FALSE;  // the right button opens the menu
  if (event->type == GDK_BUTTON_PRESS) static_cast<StatusTray*>(self)->click_.press(event->button);
  return TRUE;
}

gboolean StatusTray::on_button_release(GtkStatusIcon* icon, GdkEventButton* event, gpointer self) {
  auto* tray = static_cast<StatusTray*>(self);
  GdkRectangle area{};
  // The rectangle is half-open: with area.x 100 and width 22, x_root 100 to 121 counts as over the
  // icon, 122 does not. No geometry means not over it.
  const bool over_icon = gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr) && event->x_root >= area.x &&
                         event->x_root < area.x + area.width && event->y_root >= area.y &&
                         event->y_root < area.y + area.height;
  // A release that click_ rejects goes on to GTK, and toggle does not run.
  if (!tray->click_.release(event->button, over_icon)) return FALSE;
  if (tray->actions_.toggle) tray->actions_.toggle();
  return TRUE;
}

void StatusTray::on_popup(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
  auto* tray = static_cast<StatusTray*>(self);
  // Before create, or after remove, there is no menu to pop up.
  if (!tray->menu_) return;
  gtk_menu_popup(GTK_MENU(tray->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
}

gboolean StatusTray::on_size_changed(GtkStatusIcon* icon, gint size, gpointer) {
  // A non-positive size is refused; if no pixbuf can be made the old image stays, yet the size is
  // still accepted.
  if (size <= 0) return FALSE;
  if (GdkPixbuf* pixbuf = app_icon_pixbuf(size)) {
    gtk_status_icon_set_from_pixbuf(icon, pixbuf);
    g_object_unref(pixbuf);
  }
  return TRUE;
}

}  // namespace ondaro::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
