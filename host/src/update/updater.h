#pragma once
// The update check and install behind check_for_update and install_update.
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/update_installer.h"
#include "update/http_client.h"
#include "update/release_manifest.h"

namespace ondaro::update {

inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
inline constexpr std::size_t kMaxReleaseBytes = 512 * 1024 * 1024;
inline constexpr const char* kNotConfigured = "updates are not configured in this build";
inline constexpr const char* kAlreadyInstalling = "an update is already being installed";

struct UpdateConfig {
  std::string endpoint;    // https address of the manifest; empty: not configured
  std::string public_key;  // base64 of the publisher's minisign public key
  std::string current_version;
  std::string platform_key;
  std::size_t max_manifest_bytes = kMaxManifestBytes;
  std::size_t max_release_bytes = kMaxReleaseBytes;
};

// Why a check has no release to offer, so that the settings card can say
// what is true instead of guessing from the error text.
enum class CheckProblem {
  NotConfigured,   // this build has no update endpoint or key
  PackageManaged,  // the package manager updates this copy
  ReadOnly,        // this user cannot write the program's folder
  Offline,         // the update server could not be reached
  Failed,          // anything else: an error status, an unusable manifest
};

// "notConfigured", "packageManaged", "readOnly", "offline", "failed".
const char* problem_name(CheckProblem problem);

struct UpdateCheckResult {
  bool available = false;
  std::string current_version;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> error;
  std::optional<CheckProblem> reason;  // set together with `error`

  // {available, currentVersion, version?, notes?, error?, reason?} in this order.
  std::string to_json() const;
};

struct InstallResult {
  enum class Kind { NothingToInstall, Failed, Restarting };
  Kind kind;
  std::string error;  // when Failed
};

class Updater {
 public:
  Updater(UpdateConfig config, HttpClient& http, UpdateInstaller& installer)
      : config_(std::move(config)), http_(http), installer_(installer) {}

  // Both may run on several threads at once.
  UpdateCheckResult check_for_update();
  InstallResult install_update();

 private:
  struct Problem {
    std::string text;
    CheckProblem kind;
  };
  struct Checked {
    std::optional<Problem> problem;
    std::optional<Release> newer;
  };
  // What rules out updating this copy before any server is asked.
  std::optional<Problem> ruled_out();
  Checked check();
  InstallResult install(const Release& release);

  const UpdateConfig config_;
  HttpClient& http_;
  UpdateInstaller& installer_;
  std::atomic<bool> installing_{false};
};

}  // namespace ondaro::update
