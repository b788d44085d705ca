#pragma once
// Where this build looks for updates and whose signature it accepts.
#include <string>

namespace ondaro::update {

struct BuildUpdateSettings {
  std::string endpoint;    // empty: updates are not configured in this build
  std::string public_key;  // base64 of the publisher's minisign public key
  std::string ca_file;     // extra trusted certificate; only ever set in test builds
};

// The values compiled in (CMake cache variables ONDARO_UPDATE_ENDPOINT and
// ONDARO_UPDATE_PUBLIC_KEY). The test build of the program also takes them
// from ONDARO_TEST_UPDATE_ENDPOINT, ONDARO_TEST_UPDATE_PUBLIC_KEY and
// ONDARO_TEST_UPDATE_CA_FILE; the program that ships reads no environment here.
BuildUpdateSettings build_update_settings();

// This build's platform key in release manifests.
const char* platform_key();

}  // namespace ondaro::update
