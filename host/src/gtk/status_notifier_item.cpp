/*
 * Exports a tray icon as a StatusNotifierItem on the session bus. create registers the item object
 * and a dbusmenu menu and owns a per-process well-known name; once that name is owned and a
 * watcher is known, the item registers with the watcher. It also asks the watcher synchronously
 * whether a host is registered, then keeps that flag current through the watcher's appearance, its
 * vanishing and its host signals, calling host_changed when presence flips. Property reads are
 * answered in on_get_property, and clicks and menu rows go to the actions_ callbacks. remove
 * undoes all of it, and cancellable_ stops answers still in flight.
 */
#include "gtk/status_notifier_item.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <unistd.h>

#include "app/tray_menu.h"
#include "app_config.h"
#include "gtk/app_icon.h"

namespace ondaro::gtk {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Hosts draw the icon at 16 to 48 pixels; larger images only cost bus traffic.
constexpr int kLargestPixmap = 64;

constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // Parsed once, on first use, and kept for the whole run; a parse failure makes every create
  // return false.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

// Every size of the app's icon as ARGB32 in network byte order.
GVariant* icon_pixmaps() {
  GVariantBuilder images;
  g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
  GList* pixbufs = app_icon_pixbufs();
  for (GList* it = pixbufs; it; it = it->next) {
    auto* pixbuf = GDK_PIXBUF(it->data);
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    // Only the width is checked. Wider images are left out.
    if (width > kLargestPixmap) continue;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Example: a 32×32 image needs 32*32*4 = 4096 bytes, one A, R, G, B quadruple per pixel.
    auto* argb = static_cast<guchar*>(g_malloc(static_cast<gsize>(width) * height * 4));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Rows are addressed by stride, which may exceed width times channels. A three-channel
        // image has no alpha and gets full opacity.
        const guchar* in = pixels + y * stride + x * channels;
        guchar* out = argb + (static_cast<gsize>(y) * width + x) * 4;
        // GdkPixbuf holds R, G, B(, A) bytes. Writing A, R, G, B byte by byte gives network order
        // on any machine's endianness.
        out[0] = channels == 4 ? in[3] : 255;
        out[1] = in[0];
        out[2] = in[1];
        out[3] = in[2];
      }
    }
    // The variant takes over the buffer and frees it with g_free when the variant is dropped.
    GVariant* bytes = g_variant_new_from_data(G_VARIANT_TYPE("ay"), argb, static_cast<gsize>(width) * height * 4,
                                              TRUE, g_free, argb);
    g_variant_builder_add(&images, "(ii@ay)", width, height, bytes);
  }
  g_list_free_full(pixbufs, g_object_unref);
  return g_variant_builder_end(&images);
}

// An empty image array, used for the overlay, attention and tooltip images.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

void run_action(DbusmenuMenuitem*, guint, gpointer data) {
  // data points at a member of actions_, so it lives as long as the item; an empty function is
  // skipped.
  auto* action = static_cast<std::function<void()>*>(data);
  if (action && *action) (*action)();
}

}  // namespace

StatusNotifierItem::~StatusNotifierItem() { remove(); }

bool StatusNotifierItem::create(const std::string& tooltip, const std::string& status_label) {
  // A second create while the item exists changes nothing, not even the tooltip, and reports
  // success.
  if (bus_) return true;
  tooltip_ = tooltip;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_ || !item_interface()) {
    g_clear_object(&bus_);
    return false;
  }
  static const GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {nullptr}};
  // this is the user data for both handlers, so the item must outlive the registration, which
  // remove ends.
  object_id_ = g_dbus_connection_register_object(bus_, kItemPath, item_interface(), &vtable, this, nullptr, nullptr);
  if (!object_id_) {
    g_clear_object(&bus_);
    return false;
  }
  // The menu is in place before the name is requested, so the Menu property already points at a
  // built menu when the watcher is told.
  menu_server_ = G_OBJECT(dbusmenu_server_new(kMenuPath));
  rebuild_menu(status_label);
  // Shared by the asynchronous watcher calls; remove cancels it so late answers do not reach an
  // item that is gone.
  cancellable_ = g_cancellable_new();

  // The well-known name items carry by convention; hosts find the item by its
  // connection and path. The watcher is told once the name is ours.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  // Only the acquired callback is given; it records ownership and tries to register with the
  // watcher.
  name_id_ = g_bus_own_name_on_connection(
      bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->name_owned_ = true;
        item->register_with_watcher();
      },
      nullptr, this, nullptr);

  // Asked right away, so that the start already knows whether a tray shows
  // the icon (a hidden start must not hide a window nobody can bring back).
  GVariant* owned = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  // A failed query, or one that takes longer than 2 seconds, counts as no watcher.
  gboolean has_watcher = FALSE;
  if (owned) {
    g_variant_get(owned, "(b)", &has_watcher);
    g_variant_unref(owned);
  }
  // The host is asked about only when a watcher exists; otherwise both flags keep their cleared
  // values.
  if (has_watcher) {
    GVariant* answer = g_dbus_connection_call_sync(
        bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    bool host = false;
    if (answer) {
      GVariant* value = nullptr;
      g_variant_get(answer, "(v)", &value);
      // Anything but a boolean true counts as no host.
      host = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
      g_variant_unref(value);
      g_variant_unref(answer);
    }
    watcher_present_ = true;
    host_registered_ = host;
  }

  // Receives every signal on the watcher's path and interface, which carries the watcher's name;
  // on_watcher_signal picks out the host signals.
  host_signal_id_ = g_dbus_connection_signal_subscribe(bus_, kWatcherName, kWatcherName, nullptr, kWatcherPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, this,
                                                       nullptr);
  // When a watcher already runs, on_watcher_appeared follows soon. Both it and the name callback
  // call register_with_watcher, and whichever runs second finds both conditions met.
  watch_id_ = g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
                                             on_watcher_vanished, this, nullptr);
  return true;
}

void StatusNotifierItem::remove() {
  if (!bus_) return;
  // Cancelled first so that answers still in flight, such as on_host_property, never reach the
  // item.
  g_cancellable_cancel(cancellable_);
  g_clear_object(&cancellable_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (host_signal_id_) g_dbus_connection_signal_unsubscribe(bus_, host_signal_id_);
  if (name_id_) g_bus_unown_name(name_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  // Zeroed so that a second remove touches nothing and a later create starts from scratch.
  watch_id_ = host_signal_id_ = name_id_ = object_id_ = 0;
  g_clear_object(&menu_server_);
  // Sends the queued unregister and name-release messages before the connection reference is
  // dropped.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_clear_object(&bus_);
  // The flags are reset directly rather than through set_host, so host_changed is not called on
  // removal.
  watcher_present_ = host_registered_ = false;
  name_owned_ = false;
  watcher_owner_.clear();
  // Cleared so that a later create registers with the same watcher again.
  told_watcher_.clear();
}

void StatusNotifierItem::set_tooltip(const std::string& tooltip) {
  // Only a changed tooltip sends NewToolTip; hosts then read ToolTip again through
  // on_get_property.
  if (tooltip == tooltip_) return;
  tooltip_ = tooltip;
  emit("NewToolTip");
}

void StatusNotifierItem::set_window_shown(bool shown) {
  if (shown == window_shown_) return;
  window_shown_ = shown;
  // The rows depend on whether the window is shown, so the menu is rebuilt whole with the last
  // status label.
  rebuild_menu(status_label_);
}

// Builds a fresh root from tray_menu_rows and hands it to the server in place of the old menu.
// Before create, only the label is stored.
void StatusNotifierItem::rebuild_menu(const std::string& status_label) {
  status_label_ = status_label;
  if (!menu_server_) return;
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const auto& row : tray_menu_rows(status_label, window_shown_)) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    if (row.separator) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, row.text.c_str());
      dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, row.enabled);
      // Only rows with the id show, hide or quit get a handler; any other row appears but does
      // nothing when clicked.
      std::function<void()>* action = row.id == "show"   ? &actions_.show
                                      : row.id == "hide" ? &actions_.hide
                                      : row.id == "quit" ? &actions_.quit
                                                         : nullptr;
      if (action)
        g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(run_action), action);
    }
    dbusmenu_menuitem_child_append(root, item);
    g_object_unref(item);
  }
  dbusmenu_server_set_root(DBUSMENU_SERVER(menu_server_), root);
  g_object_unref(root);
}

void StatusNotifierItem::emit(const char* signal, GVariant* parameters) {
  if (!bus_) return;
  // A null destination broadcasts the signal to every listener.
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, parameters, nullptr);
}

void StatusNotifierItem::register_with_watcher() {
  // Each watcher is told once: told twice, GNOME's AppIndicator extension
  // resets the item while it still sets it up.
  if (!bus_ || !name_owned_ || watcher_owner_.empty() || told_watcher_ == watcher_owner_) return;
  // Recorded before the call goes out, whatever its result, so this owner is never told again.
  told_watcher_ = watcher_owner_;
  // Told by its object path, as most items do: told a well-known name, GNOME's
  // AppIndicator extension starts watching that name and, when the watch
  // answers before the item's properties have come, drops the item or its menu.
  // Every watcher takes the path and finds the item at the caller's connection.
  g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", kItemPath), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, nullptr,
                         nullptr);
}

// The asynchronous form of the check in create, made whenever the watcher or its hosts may have
// changed.
void StatusNotifierItem::ask_for_host() {
  g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, on_host_property, this);
}

void StatusNotifierItem::on_host_property(GObject* source, GAsyncResult* result, gpointer self) {
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!answer) return;  // cancelled (the item is gone) or no answer: nothing learnt
  GVariant* value = nullptr;
  g_variant_get(answer, "(v)", &value);
  const bool host = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(answer);
  // Any answer at all shows the watcher exists, so watcher is passed as true.
  static_cast<StatusNotifierItem*>(self)->set_host(true, host);
}

// host_changed fires only when the combined presence flips, not on every update.
void StatusNotifierItem::set_host(bool watcher, bool host) {
  const bool before = host_present();
  watcher_present_ = watcher;
  host_registered_ = host;
  if (before != host_present() && actions_.host_changed) actions_.host_changed();
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // A watcher (re)started has a connection of its own and knows no items yet.
  item->watcher_owner_ = owner ? owner : "";
  // Registration also needs the owned name. The host is asked about each time, because a new
  // watcher's hosts are unknown.
  item->register_with_watcher();
  item->ask_for_host();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // Without a watcher nothing shows the icon, so both flags drop together. Clearing the owner
  // makes register_with_watcher wait for the next watcher.
  item->watcher_owner_.clear();
  item->set_host(false, false);
}

void StatusNotifierItem::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                           const gchar* signal, GVariant*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // A host registering is enough to know one is present, so no query is made.
  if (g_strcmp0(signal, "StatusNotifierHostRegistered") == 0) item->set_host(true, true);
  // A host went; others may remain.
  if (g_strcmp0(signal, "StatusNotifierHostUnregistered") == 0) item->ask_for_host();
}

void StatusNotifierItem::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // Every method gets an empty reply first. ContextMenu, SecondaryActivate and Scroll then do
  // nothing more.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // A left click; the right click opens the exported menu on the host's side.
  if (g_strcmp0(method, "Activate") == 0 && item->actions_.activate) item->actions_.activate();
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* name, GError** error, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string property(name);
  if (property == "Category") return g_variant_new_string("ApplicationStatus");
  if (property == "Id") return g_variant_new_string(std::string(config::kAppId).c_str());
  if (property == "Title") return g_variant_new_string("Ondaro");
  if (property == "Status") return g_variant_new_string("Active");
  if (property == "WindowId") return g_variant_new_int32(0);
  // Built afresh on each read, so every request converts the icon again.
  if (property == "IconPixmap") return icon_pixmaps();
  if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return no_pixmaps();
  if (property == "IconName" || property == "OverlayIconName" || property == "AttentionIconName" ||
      property == "AttentionMovieName")
    return g_variant_new_string("");
  // The tooltip carries no icon name, no image and no body; tooltip_ fills its title.
  if (property == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), item->tooltip_.c_str(), "");
  if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (property == "Menu") return g_variant_new_object_path(kMenuPath);
  // Any name not handled above gets an unknown-property error.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

}  // namespace ondaro::gtk
