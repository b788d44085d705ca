#pragma once
// Desktop notifications over the freedesktop notification service.
#include "platform/notifier.h"

namespace ondaro::gtk {

class LibnotifyNotifier : public Notifier {
 public:
  // Starts the notification service client under the product name.
  LibnotifyNotifier();
  ~LibnotifyNotifier() override;
  void notify(const std::string& title, const std::string& body) override;
};

}  // namespace ondaro::gtk
