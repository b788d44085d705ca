/*
 * Supplies the compiled-in update endpoint and public key, each empty when its macro is undefined;
 * test builds let environment variables override each field.
 */
#include "update/build_settings.h"

#include <cstdlib>

#ifndef ONDARO_UPDATE_ENDPOINT
#define ONDARO_UPDATE_ENDPOINT ""
#endif
#ifndef ONDARO_UPDATE_PUBLIC_KEY
#define ONDARO_UPDATE_PUBLIC_KEY ""
#endif

namespace ondaro::update {

BuildUpdateSettings build_update_settings() {
  BuildUpdateSettings settings{ONDARO_UPDATE_ENDPOINT, ONDARO_UPDATE_PUBLIC_KEY, {}};
#if defined(ONDARO_UPDATE_TEST_OVERRIDES)
  auto take = [](const char* name, std::string& into) {
    // An unset variable keeps the compiled value; a set but empty one clears it.
    if (const char* value = std::getenv(name)) into = value;
  };
  take("ONDARO_TEST_UPDATE_ENDPOINT", settings.endpoint);
  take("ONDARO_TEST_UPDATE_PUBLIC_KEY", settings.public_key);
  take("ONDARO_TEST_UPDATE_CA_FILE", settings.ca_file);
#endif
  return settings;
}

// Chosen at compile time from the target architecture.
const char* platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

}  // namespace ondaro::update
