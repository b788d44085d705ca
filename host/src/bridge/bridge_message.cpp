#include "bridge/bridge_message.h"

namespace ondaro::bridge {

std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        if (deepest > limit) return deepest;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return std::string("bridge message is too large");
  if (nesting_depth(text, kMaxNestingDepth) > kMaxNestingDepth) return std::string("bridge message is nested too deeply");

  nlohmann::json envelope = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (envelope.is_discarded()) return std::string("bridge message is not valid JSON");
  if (!envelope.is_object()) return std::string("bridge message is not a JSON object");

  if (auto op = envelope.find("windowOperation"); op != envelope.end()) {
    if (!op->is_string()) return std::string("bridge message has a window operation that is not text");
    return BridgeMessage{WindowOperation{op->get<std::string>()}};
  }

  auto command = envelope.find("command");
  if (command == envelope.end() || !command->is_string()) return std::string("bridge message names no command");
  CommandCall call{command->get<std::string>(), nlohmann::json::object()};
  if (auto args = envelope.find("args"); args != envelope.end()) call.args = std::move(*args);
  return BridgeMessage{std::move(call)};
}

}  // namespace ondaro::bridge
