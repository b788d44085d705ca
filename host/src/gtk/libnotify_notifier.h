#pragma once
// Desktop notifications over the freedesktop notification service.
#include <libnotify/notify.h>

#include <deque>

#include "platform/notifier.h"

namespace ondaro::gtk {

class LibnotifyNotifier : public Notifier {
 public:
  // Starts the notification service client under the product name.
  LibnotifyNotifier();
  // Closes the notifications still waiting for a click: their buttons would
  // do nothing once the program is gone.
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  void show(const Notification& notification) override;

 private:
  static void on_closed(NotifyNotification* notification, gpointer self);
  void forget(NotifyNotification* notification);

  // Notifications that answer a click or a button, kept until the desktop
  // says they are closed (their answers arrive through them).
  std::deque<NotifyNotification*> waiting_;
};

}  // namespace ondaro::gtk
