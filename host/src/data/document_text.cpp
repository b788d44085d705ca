#include "data/document_text.h"

#include <cstdint>
#include <cstring>

#include "data/json_reading.h"

namespace ondaro::data {

nlohmann::json default_document() {
  return nlohmann::json{{"activeTaskId", nullptr},
                        {"categories", nlohmann::json::array()},
                        {"tasks", nlohmann::json::array()},
                        {"version", 1}};
}

std::optional<std::string> document_problem(const nlohmann::json& value) {
  if (!value.is_object()) return "it is not a JSON object";
  const auto version = value.find("version");
  if (version == value.end()) return "it has no \"version\"";
  // Only a number written without fraction or exponent counts: 1.0 is a float here.
  if (!version->is_number_integer() || *version != 1) return "\"version\" is not the integer 1";
  const auto tasks = value.find("tasks");
  if (tasks == value.end()) return "it has no \"tasks\"";
  if (!tasks->is_array()) return "\"tasks\" is not an array";
  return std::nullopt;
}

bool is_usable_document(const nlohmann::json& value) { return !document_problem(value); }

std::string to_document_text(const nlohmann::json& value) {
  // nlohmann's objects are std::map, so members come out in byte order;
  // control characters are escaped as \b \t \n \f \r or lower-case \u00XX.
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;       // no overlong forms
    if (c == 0xED) hi = 0x9F;       // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;       // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return len;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Documents are mostly ASCII: skip it in word-sized steps.
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= text.size()) break;
    const std::size_t len = utf8_sequence_length(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = utf8_sequence_length(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

namespace {

std::optional<nlohmann::json> parse_stored(std::string_view text, const nlohmann::json::parser_callback_t& filter) {
  if (!is_valid_utf8(text)) return std::nullopt;
  // The JSON reader would skip a byte-order mark; a stored file never has one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto value = read_json(text, kMaxNestingDepth, filter);
  if (auto* parsed = std::get_if<nlohmann::json>(&value)) return std::move(*parsed);
  return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> parse_document_text(std::string_view text) { return parse_stored(text, nullptr); }

std::optional<nlohmann::json> parse_document_outline(std::string_view text) {
  std::string member;  // the top-level member being read
  return parse_stored(text, [&member](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (depth == 1 && event == Event::key) {
      member = parsed.get<std::string>();
      return member == "version" || member == "tasks" || member == "settings";
    }
    // Drop the elements of "tasks" without building them.
    return !(depth >= 2 && member == "tasks");
  });
}

}  // namespace ondaro::data
