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
// A document sent in parts may be larger, up to this: past it the page's own
// JavaScript strings could not hold its text anyway.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 30;
// A save part may also come as this header, a JSON object without line
// breaks, then a line break and the part's text as it is, so that the text
// (itself JSON) is neither escaped by the page nor read back by the host.
inline constexpr std::string_view kSavePartPrefix = "{\"savePart\":";
bool is_plain_save_part(std::string_view text);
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

// {"savePart": {"save": 3, "index": 0, "count": 12}, "text": "..."}, or the
// header alone, a line break and the text as it is (see above): one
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
