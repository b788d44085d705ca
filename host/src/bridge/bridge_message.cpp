#include "bridge/bridge_message.h"

#include <optional>

namespace ondaro::bridge {

std::variant<nlohmann::json, std::string> read_bridge_json(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return std::string("bridge message is too large");
  auto read = data::read_json(text, kMaxNestingDepth);
  if (auto* error = std::get_if<data::JsonReadError>(&read)) {
    if (*error == data::JsonReadError::kTooDeep) return std::string("bridge message is nested too deeply");
    return std::string("bridge message is not valid JSON");
  }
  return std::move(std::get<nlohmann::json>(read));
}

std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  auto read = read_bridge_json(text);
  if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
  nlohmann::json& envelope = std::get<nlohmann::json>(read);
  if (!envelope.is_object()) return std::string("bridge message is not a JSON object");

  if (auto op = envelope.find("windowOperation"); op != envelope.end()) {
    if (!op->is_string()) return std::string("bridge message has a window operation that is not text");
    return BridgeMessage{WindowOperation{op->get<std::string>()}};
  }

  if (auto part = envelope.find("savePart"); part != envelope.end()) {
    auto number = [&](const char* key) -> std::optional<std::uint64_t> {
      auto found = part->is_object() ? part->find(key) : part->end();
      if (found == part->end() || !found->is_number_unsigned()) return std::nullopt;
      return found->get<std::uint64_t>();
    };
    auto text = envelope.find("text");
    const auto save = number("save"), index = number("index"), count = number("count");
    if (!save || !index || !count || text == envelope.end() || !text->is_string())
      return std::string("bridge message has a save part without its number, place, count or text");
    return BridgeMessage{SavePart{*save, static_cast<std::size_t>(*index), static_cast<std::size_t>(*count),
                                  text->get<std::string>()}};
  }

  auto command = envelope.find("command");
  if (command == envelope.end() || !command->is_string()) return std::string("bridge message names no command");
  CommandCall call{command->get<std::string>(), nlohmann::json::object()};
  if (auto args = envelope.find("args"); args != envelope.end()) call.args = std::move(*args);
  return BridgeMessage{std::move(call)};
}

}  // namespace ondaro::bridge
