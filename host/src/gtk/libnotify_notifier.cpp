#include "gtk/libnotify_notifier.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <string>

#include "app_config.h"

namespace ondaro::gtk {
namespace {

// A desktop that never reports a notification closed would otherwise keep
// every one; the oldest are long stale by then.
constexpr std::size_t kMaxWaiting = 16;

// The freedesktop name of a click on the notification itself.
constexpr const char* kClickAction = "default";

struct Answers {
  std::function<void()> on_click;
  std::function<void(const std::string&)> on_action;
};

void delete_answers(gpointer answers) { delete static_cast<Answers*>(answers); }

void on_click(NotifyNotification*, char*, gpointer answers) {
  if (auto& run = static_cast<Answers*>(answers)->on_click) run();
}

void on_button(NotifyNotification*, char* action, gpointer answers) {
  if (auto& run = static_cast<Answers*>(answers)->on_action) run(action ? action : "");
}

// Whether the notification service shows buttons. Asked each time: another
// service may have taken over the bus name since the last notification.
bool service_shows_buttons() {
  GList* caps = notify_get_server_caps();
  const bool found = g_list_find_custom(caps, "actions", reinterpret_cast<GCompareFunc>(g_strcmp0)) != nullptr;
  g_list_free_full(caps, g_free);
  return found;
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier() { notify_init(std::string(config::kProductName).c_str()); }

LibnotifyNotifier::~LibnotifyNotifier() {
  for (NotifyNotification* notification : waiting_) {
    g_signal_handlers_disconnect_by_data(notification, this);
    notify_notification_close(notification, nullptr);
    g_object_unref(notification);
  }
  waiting_.clear();
  if (notify_is_initted()) notify_uninit();
}

void LibnotifyNotifier::show(const Notification& shown) {
  if (!notify_is_initted() && !notify_init(std::string(config::kProductName).c_str())) return;
  NotifyNotification* notification = notify_notification_new(shown.title.c_str(), shown.body.c_str(), nullptr);
  // Lets the desktop match the notification to the installed desktop entry.
  notify_notification_set_hint(notification, "desktop-entry", g_variant_new_string(std::string(config::kAppId).c_str()));

  const bool answers = shown.on_click || shown.on_action;
  if (answers) {
    auto* kept = new Answers{shown.on_click, shown.on_action};
    g_object_set_data_full(G_OBJECT(notification), "ondaro-answers", kept, delete_answers);
    if (shown.on_click) notify_notification_add_action(notification, kClickAction, "Open", on_click, kept, nullptr);
    if (shown.on_action && !shown.actions.empty() && service_shows_buttons()) {
      for (const auto& action : shown.actions)
        notify_notification_add_action(notification, action.id.c_str(), action.label.c_str(), on_button, kept, nullptr);
    }
  }

  // Failures are not reported to the view.
  if (!notify_notification_show(notification, nullptr) || !answers) {
    g_object_unref(notification);
    return;
  }
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), this);
  waiting_.push_back(notification);
  if (waiting_.size() > kMaxWaiting) forget(waiting_.front());
}

void LibnotifyNotifier::on_closed(NotifyNotification* notification, gpointer self) {
  static_cast<LibnotifyNotifier*>(self)->forget(notification);
}

void LibnotifyNotifier::forget(NotifyNotification* notification) {
  auto it = std::find(waiting_.begin(), waiting_.end(), notification);
  if (it == waiting_.end()) return;
  waiting_.erase(it);
  g_signal_handlers_disconnect_by_data(notification, this);
  g_object_unref(notification);
}

}  // namespace ondaro::gtk
