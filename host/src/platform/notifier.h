#pragma once
// Desktop notifications under the application's identity. Failures are
// swallowed by the backend: nothing here reports to the view.
#include <functional>
#include <string>
#include <vector>

namespace ondaro {

// A button the desktop may show on a notification.
struct NotificationAction {
  std::string id;
  std::string label;

  bool operator==(const NotificationAction&) const = default;
};

struct Notification {
  std::string title;
  std::string body;
  // Offered as buttons only where the desktop shows them.
  std::vector<NotificationAction> actions;
  // Set: a click on the notification itself runs it.
  std::function<void()> on_click;
  // Runs with the id of the button chosen.
  std::function<void(const std::string& action_id)> on_action;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void show(const Notification& notification) = 0;
  // A plain notice: no click handling, no buttons.
  void notify(const std::string& title, const std::string& body) { show(Notification{title, body, {}, {}, {}}); }
};

}  // namespace ondaro
