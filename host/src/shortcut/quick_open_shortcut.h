#pragma once
// The quick-open shortcut: applied at start from the stored document and
// changed from the settings, kept in AppState and in the document's
// "settings".
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shared/app_state.h"
#include "data/data_store.h"
#include "platform/hotkeys.h"

namespace ondaro::shortcut {

inline constexpr const char* kUnavailablePrefix = "Shortcut unavailable (";

// Unregisters whatever is registered, then registers `text` (nothing when it
// is blank). Returns the refusal reason, or nothing when accepted.
std::optional<std::string> apply_shortcut(Hotkeys& hotkeys, std::string_view text);

struct ShortcutChange {
  bool ok = false;
  std::string accelerator;  // the accelerator in force after the change
  std::string error;        // only when not ok
};

// The result record the view receives: ok, accelerator, then error when
// refused.
std::string to_result_json(const ShortcutChange& change);

class QuickOpenShortcut {
 public:
  QuickOpenShortcut(AppState& state, Hotkeys& hotkeys, const data::DataStore& store)
      : state_(state), hotkeys_(hotkeys), store_(store) {}

  // The stored accelerator (else the default) is applied; when it is
  // refused nothing is registered and the default stays the one in force.
  void apply_at_start(const nlohmann::json& document);

  // Applies `requested` (trimmed). Accepted: it is in force and stored in the
  // document. Refused: the previous one is applied again and stays in force.
  ShortcutChange change(std::string_view requested);

  // How the desktop took the shortcut in force.
  HotkeyBinding binding() { return hotkeys_.binding(); }

 private:
  void store_in_document(const std::string& accelerator);

  AppState& state_;
  Hotkeys& hotkeys_;
  const data::DataStore& store_;
};

}  // namespace ondaro::shortcut
