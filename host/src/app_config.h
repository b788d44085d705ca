#pragma once
// Fixed configuration built into the executable.
#include <string_view>

namespace ondaro::config {

inline constexpr std::string_view kProductName = "Ondaro";
inline constexpr std::string_view kVersion = "0.1.0";
// Tells this application apart on the session bus, in notifications and in
// the per-user data folder.
inline constexpr std::string_view kAppId = "io.ondaro.Ondaro";

}  // namespace ondaro::config
