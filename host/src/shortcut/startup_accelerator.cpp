/*
 * Reads the stored quick-open accelerator, falling back to the default at each missing level.
 */
#include "shortcut/startup_accelerator.h"

#include "shared/app_state.h"

namespace ondaro {

std::string startup_accelerator(const nlohmann::json& document) {
  if (!document.is_object()) return kDefaultShortcut;
  auto settings = document.find("settings");
  if (settings == document.end() || !settings->is_object()) return kDefaultShortcut;
  auto shortcut = settings->find("globalShortcut");
  if (shortcut == settings->end() || !shortcut->is_string()) return kDefaultShortcut;
  // Any text is returned as stored, even empty or blank; only a missing or non-text value gives
  // the default.
  return shortcut->get<std::string>();
}

}  // namespace ondaro
