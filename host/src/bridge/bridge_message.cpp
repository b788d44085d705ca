/*
 * Turns a text from the page into one bridge message: a window operation, a piece of a save, or a
 * command call. Every text passes read_bridge_json, which caps its size and nesting before
 * parsing. A save part comes either in a plain form, a JSON header line followed by its raw text,
 * or inside the JSON envelope with a "text" member; both go through read_save_part. In an
 * envelope, windowOperation is checked before savePart, and savePart before command.
 */
#include "bridge/bridge_message.h"

#include <optional>

namespace ondaro::bridge {

std::variant<nlohmann::json, std::string> read_bridge_json(std::string_view text) {
  // The size is checked on the raw text, before any parsing work is spent on it.
  if (text.size() > kMaxMessageBytes) return std::string("bridge message is too large");
  auto read = data::read_json(text, kMaxNestingDepth);
  if (auto* error = std::get_if<data::JsonReadError>(&read)) {
    if (*error == data::JsonReadError::kTooDeep) return std::string("bridge message is nested too deeply");
    return std::string("bridge message is not valid JSON");
  }
  return std::move(std::get<nlohmann::json>(read));
}

bool is_plain_save_part(std::string_view text) {
  return text.starts_with(kSavePartPrefix) && text.find('\n') != std::string_view::npos;
}

namespace {

std::variant<BridgeMessage, std::string> read_save_part(const nlohmann::json& envelope,
                                                        std::optional<std::string_view> plain_text) {
  const auto part = envelope.find("savePart");
  auto number = [&](const char* key) -> std::optional<std::uint64_t> {
    auto found = part->is_object() ? part->find(key) : part->end();
    // Only non-negative whole numbers pass; a savePart that is not an object makes all three
    // absent.
    if (found == part->end() || !found->is_number_unsigned()) return std::nullopt;
    return found->get<std::uint64_t>();
  };
  const auto save = number("save"), index = number("index"), count = number("count");
  std::optional<std::string> text;
  // In the plain form the text after the header is used, and any "text" member in the header is
  // ignored.
  if (plain_text) {
    text = std::string(*plain_text);
  } else if (auto member = envelope.find("text"); member != envelope.end() && member->is_string()) {
    text = member->get<std::string>();
  }
  if (!save || !index || !count || !text)
    return std::string("bridge message has a save part without its number, place, count or text");
  return BridgeMessage{SavePart{*save, static_cast<std::size_t>(*index), static_cast<std::size_t>(*count),
                                std::move(*text)}};
}

}  // namespace

std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  if (is_plain_save_part(text)) {
    // The header ends at the first newline; the rest, further newlines included, is the save text
    // unchanged.
    const std::size_t line_end = text.find('\n');
    auto header = read_bridge_json(text.substr(0, line_end));
    if (auto* error = std::get_if<std::string>(&header)) return std::move(*error);
    return read_save_part(std::get<nlohmann::json>(header), text.substr(line_end + 1));
  }
  auto read = read_bridge_json(text);
  if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
  nlohmann::json& envelope = std::get<nlohmann::json>(read);
  if (!envelope.is_object()) return std::string("bridge message is not a JSON object");

  if (auto op = envelope.find("windowOperation"); op != envelope.end()) {
    if (!op->is_string()) return std::string("bridge message has a window operation that is not text");
    return BridgeMessage{WindowOperation{op->get<std::string>()}};
  }

  if (envelope.contains("savePart")) return read_save_part(envelope, std::nullopt);

  auto command = envelope.find("command");
  if (command == envelope.end() || !command->is_string()) return std::string("bridge message names no command");
  CommandCall call{command->get<std::string>(), nlohmann::json::object()};
  // Args are passed on whatever their JSON type; without them the call gets an empty object.
  if (auto args = envelope.find("args"); args != envelope.end()) call.args = std::move(*args);
  return BridgeMessage{std::move(call)};
}

}  // namespace ondaro::bridge
