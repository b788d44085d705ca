#include "shortcut/quick_open_shortcut.h"

#include <filesystem>

#include "shortcut/startup_accelerator.h"
#include "data/document_text.h"
#include "data/file_io.h"

namespace ondaro::shortcut {

std::optional<std::string> apply_shortcut(Hotkeys& hotkeys, std::string_view text) {
  hotkeys.unregister_all();
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  auto parsed = parse_accelerator(text);
  if (!parsed.accelerator) return parsed.refusal;
  return hotkeys.register_shortcut(*parsed.accelerator);
}

std::string to_result_json(const ShortcutChange& change) {
  nlohmann::ordered_json result;
  result["ok"] = change.ok;
  result["accelerator"] = change.accelerator;
  if (!change.ok) result["error"] = change.error;
  return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void QuickOpenShortcut::apply_at_start(const nlohmann::json& document) {
  // Kept without surrounding spaces, as a change through the settings would.
  const std::string accelerator(trim_white_space(startup_accelerator(document)));
  if (!apply_shortcut(hotkeys_, accelerator)) state_.current_shortcut.set(accelerator);
}

ShortcutChange QuickOpenShortcut::change(std::string_view requested) {
  const std::string accelerator(trim_white_space(requested));
  const std::string previous = state_.current_shortcut.get();
  if (auto refusal = apply_shortcut(hotkeys_, accelerator)) {
    // Whatever worked before keeps working; if even that fails now, nothing
    // is registered until the next accepted change.
    (void)apply_shortcut(hotkeys_, previous);
    return {false, previous, kUnavailablePrefix + *refusal + ")"};
  }
  state_.current_shortcut.set(accelerator);
  store_in_document(accelerator);
  return {true, accelerator, {}};
}


void QuickOpenShortcut::store_in_document(const std::string& accelerator) {
  // Saving now would replace an unreadable data file the user may still
  // recover by hand with an empty document: the shortcut then holds for this
  // run only.
  if (store_.stored_document_is_damaged()) return;
  // A failed save is not reported.
  (void)store_.replace_settings(nlohmann::json{{"globalShortcut", accelerator}});
}

}  // namespace ondaro::shortcut
