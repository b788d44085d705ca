#pragma once
// Accelerators as KDE's global shortcut service stores keys: one integer per
// combination, the key's code with modifier bits on top (the toolkit's key
// codes, which that service speaks on the bus).
#include <optional>
#include <string>

#include "keys/accelerator.h"

namespace ondaro::shortcut {

// The combination's code; nothing when the key has no code there.
std::optional<int> kde_key_code(const Accelerator& accelerator);

// The code as the accelerator text the settings show: "Alt+Shift+R".
// Empty for 0 (no key) and for a key without a name here.
std::string kde_key_text(int code);

}  // namespace ondaro::shortcut
