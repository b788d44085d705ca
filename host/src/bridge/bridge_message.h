#pragma once
// The envelope the view posts for every bridge call, read with bounds on its
// size and nesting so that neither the parser nor the document writer (which
// recurses) can be driven out of memory or stack.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "data/json_reading.h"

namespace ondaro::bridge {

inline constexpr std::size_t kMaxMessageBytes = 32 * 1024 * 1024;
// The same bound as for the stored files.
inline constexpr std::size_t kMaxNestingDepth = data::kMaxNestingDepth;

// {"command": "save_data", "args": {...}}
struct CommandCall {
  std::string command;
  nlohmann::json args;  // an object when the envelope is well formed
};

// {"windowOperation": "startDragging"}: asks for a window operation that is
// not one of the commands.
struct WindowOperation {
  std::string name;
};

// {"savePart": {"save": 3, "index": 0, "count": 12}, "text": "..."}: one
// slice of the text of a large document being saved, sent in slices so that
// no single message holds up either side (see save_parts.h).
struct SavePart {
  std::uint64_t save = 0;
  std::size_t index = 0;
  std::size_t count = 0;
  std::string text;
};

using BridgeMessage = std::variant<CommandCall, WindowOperation, SavePart>;

// JSON text from the page read with the bounds above, or a failure text.
std::variant<nlohmann::json, std::string> read_bridge_json(std::string_view text);

// The message, or a failure text. The whole text is read, NUL bytes
// included; a lone surrogate escape in a string reads as U+FFFD.
std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

}  // namespace ondaro::bridge
