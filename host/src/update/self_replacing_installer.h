#pragma once
// Installs a release that is the new executable itself: written beside the
// running one, made executable and renamed over it in one step, so the
// program on disk is always either the old one or the new one whole.
#include <filesystem>
#include <functional>

#include "platform/update_installer.h"

namespace ondaro::update {

class SelfReplacingInstaller : public UpdateInstaller {
 public:
  // `executable` is the running program's file (empty when unknown);
  // `restart` asks the event loop to end and start it again.
  SelfReplacingInstaller(std::filesystem::path executable, std::function<void()> restart)
      : executable_(std::move(executable)), restart_(std::move(restart)) {}

  std::optional<std::string> refusal() override;
  std::optional<std::string> install(std::string_view release) override;
  void restart() override { restart_(); }

 private:
  std::filesystem::path executable_;
  std::function<void()> restart_;
};

// The running program's file, resolved through /proc/self/exe; empty when
// it cannot be found.
std::filesystem::path running_executable();

}  // namespace ondaro::update
