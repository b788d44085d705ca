#pragma once
// Fixed configuration built into the executable.
#include <string_view>

#ifndef ONDARO_VERSION
#error "ONDARO_VERSION comes from the build (link ondaro_version)"
#endif

namespace ondaro::config {

inline constexpr std::string_view kProductName = "Ondaro";
// From project() in the top CMakeLists.txt, as the view's is.
inline constexpr std::string_view kVersion = ONDARO_VERSION;
// Tells this application apart on the session bus, in notifications and in
// the per-user data folder.
inline constexpr std::string_view kAppId = "io.ondaro.Ondaro";

}  // namespace ondaro::config
