#pragma once
// Reads JSON text from outside the process (the view's messages, the stored
// files) with the bounds that keep every later step safe: the whole text is
// read, its nesting is limited because copying, comparing and writing a value
// recurse, and a lone UTF-16 surrogate escape does not make it unreadable.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ondaro::data {

// Deepest nesting of arrays and objects accepted anywhere.
inline constexpr std::size_t kMaxNestingDepth = 128;

enum class JsonReadError { kNotJson, kTooDeep };

// Parses all of `text`. A raw NUL byte is not JSON wherever it stands (the
// parser would take it for the end of the text); nesting deeper than
// `max_depth` is refused before anything is built; a lone surrogate escape
// such as \ud800 reads as U+FFFD. `filter` is the parser's callback.
std::variant<nlohmann::json, JsonReadError> read_json(std::string_view text, std::size_t max_depth,
                                                      const nlohmann::json::parser_callback_t& filter = nullptr);

// Deepest nesting of arrays and objects in `text`, counting strings properly;
// stops counting once `limit` is passed.
std::size_t nesting_depth(std::string_view text, std::size_t limit);

// `text` with every \uXXXX escape of a surrogate that has no partner turned
// into \ufffd; nullopt when there is none.
std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text);

}  // namespace ondaro::data
