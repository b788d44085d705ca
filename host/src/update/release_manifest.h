#pragma once
// The release manifest the update endpoint serves: its checks and the
// release it offers to this build.
#include <optional>
#include <string>
#include <string_view>

#include "update/semver.h"

namespace ondaro::update {

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::string url;        // https address of the new executable
  std::string signature;  // base64 of its minisign signature file
};

struct ManifestReading {
  std::optional<std::string> error;  // the manifest is not usable
  std::optional<Release> newer;      // a release newer than the running one
};

// Reads `text`; a release is offered only when its version is strictly
// greater than `running`, and it must then have an entry for `platform_key`.
ManifestReading read_manifest(std::string_view text, const Version& running, std::string_view platform_key);

}  // namespace ondaro::update
