#pragma once
// Installs a release that is the new executable itself: downloaded into a
// file beside the running one, made executable and renamed over it in one
// step, so the program on disk is always either the old one or the new one
// whole.
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/update_installer.h"

namespace ondaro::update {

class SelfReplacingInstaller : public UpdateInstaller {
 public:
  // `executable` is the running program's file (empty when unknown);
  // `restart` asks the event loop to end and start it again. Without
  // `unnamed_files` the download always gets a name of its own, as on a
  // file system that has no unnamed files (tests check that way too).
  SelfReplacingInstaller(std::filesystem::path executable, std::function<void()> restart, bool unnamed_files = true)
      : executable_(std::move(executable)), restart_(std::move(restart)), unnamed_files_(unnamed_files) {}

  std::optional<InstallRefusal> refusal() override;
  Staging stage() override;
  void restart() override { restart_(); }

 private:
  std::filesystem::path executable_;
  std::function<void()> restart_;
  bool unnamed_files_;
};

// Whether `executable` lies where the system's package manager keeps the
// programs it installs (/usr, snaps, the Nix store).
bool in_package_managers_tree(const std::filesystem::path& executable);

// The running program's file, resolved through /proc/self/exe; empty when
// it cannot be found.
std::filesystem::path running_executable();

}  // namespace ondaro::update
