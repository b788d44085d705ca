#pragma once
// Desktop notifications under the application's identity. Failures are
// swallowed by the backend: nothing here reports to the view.
#include <string>

namespace ondaro {

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void notify(const std::string& title, const std::string& body) = 0;
};

}  // namespace ondaro
