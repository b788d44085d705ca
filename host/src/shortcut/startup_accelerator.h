#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace ondaro {

// The quick-open shortcut stored in the document ("settings"."globalShortcut"
// when it is text), else the default one.
std::string startup_accelerator(const nlohmann::json& document);

}  // namespace ondaro
