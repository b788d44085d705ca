#pragma once
// Puts a verified release of the program in place of the running one and
// starts it. The updater decides what to install; this does the installing.
#include <optional>
#include <string>
#include <string_view>

namespace ondaro {

class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  // Why this copy of the program must not replace itself, if it must not.
  virtual std::optional<std::string> refusal() = 0;
  // Replaces the program with `release` (already verified); the system's
  // error text when it cannot, with the program left as it was.
  virtual std::optional<std::string> install(std::string_view release) = 0;
  // Asks the event loop to end and the program to start again with the same
  // arguments. Called from a worker thread.
  virtual void restart() = 0;
};

}  // namespace ondaro
