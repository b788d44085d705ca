#pragma once
// The stored text form of the document and the rule that says whether a
// parsed value is a usable document.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ondaro::data {

// {"activeTaskId": null, "categories": [], "tasks": [], "version": 1}
nlohmann::json default_document();

// An object whose "version" is the integer 1 and whose "tasks" is an array.
bool is_usable_document(const nlohmann::json& value);

// What keeps `value` from being a usable document, as a short text such as
// "\"tasks\" is not an array"; nullopt when it is usable.
std::optional<std::string> document_problem(const nlohmann::json& value);

// Two-space indent, members sorted by byte order at every depth, non-ASCII
// kept as UTF-8, integers kept as integers, no trailing newline.
std::string to_document_text(const nlohmann::json& value);

bool is_valid_utf8(std::string_view text);

// Parses stored text: nullopt for text that is not UTF-8, starts with a
// byte-order mark, is not JSON (a raw NUL byte anywhere included) or is
// nested deeper than kMaxNestingDepth. The usable-document rule is separate.
std::optional<nlohmann::json> parse_document_text(std::string_view text);

// Like parse_document_text, but keeps only what the host itself reads:
// "version", "tasks" (emptied, its type kept) and "settings". Much cheaper
// than a full parse of a large document.
std::optional<nlohmann::json> parse_document_outline(std::string_view text);

// Replaces every byte sequence that is not UTF-8 with U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace ondaro::data
