#include "gtk/libnotify_notifier.h"

#include <libnotify/notify.h>

#include <string>

#include "app_config.h"

namespace ondaro::gtk {

LibnotifyNotifier::LibnotifyNotifier() { notify_init(std::string(config::kProductName).c_str()); }

LibnotifyNotifier::~LibnotifyNotifier() {
  if (notify_is_initted()) notify_uninit();
}

void LibnotifyNotifier::notify(const std::string& title, const std::string& body) {
  if (!notify_is_initted() && !notify_init(std::string(config::kProductName).c_str())) return;
  NotifyNotification* notification = notify_notification_new(title.c_str(), body.c_str(), nullptr);
  // Lets the desktop match the notification to the installed desktop entry.
  notify_notification_set_hint(notification, "desktop-entry", g_variant_new_string(std::string(config::kAppId).c_str()));
  notify_notification_show(notification, nullptr);  // failures are not reported to the view
  g_object_unref(notification);
}

}  // namespace ondaro::gtk
