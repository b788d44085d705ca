/*
 * Reads the update manifest JSON. It checks, in order, a text "version" that parses as a semantic
 * version, an optional text "notes", and an object "platforms". Only when that version is strictly
 * greater than the running one does it read this platform's entry, which needs a text "url" at an
 * https address and a text "signature". Every failure yields error text; an up-to-date manifest
 * yields neither an error nor a release.
 */
#include "update/release_manifest.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace ondaro::update {
namespace {

using nlohmann::json;

ManifestReading failure(std::string text) { return {std::move(text), std::nullopt}; }

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

// The text member `key` of `object`, or why there is none.
std::optional<std::string> text_member(const json& object, const char* key, std::string_view where, std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) {
    error = std::string(where) + " lacks \"" + key + "\"";
    return std::nullopt;
  }
  if (!it->is_string()) {
    error = std::string(where) + " has a \"" + key + "\" that is not text";
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace

ManifestReading read_manifest(std::string_view text, const Version& running, std::string_view platform_key) {
  constexpr std::string_view where = "the update manifest";
  // With exceptions off, malformed JSON gives a discarded value rather than throwing.
  const json manifest = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) return failure("the update manifest is not valid JSON");
  if (!manifest.is_object()) return failure("the update manifest is not a JSON object");

  std::string error;
  auto version_text = text_member(manifest, "version", where, error);
  if (!version_text) return failure(error);
  auto version = parse_version(*version_text);
  if (!version) return failure("the update manifest's version \"" + *version_text + "\" is not a semantic version");
  std::optional<std::string> notes;
  if (manifest.contains("notes")) {
    notes = text_member(manifest, "notes", where, error);
    if (!notes) return failure(error);
  }
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end()) return failure("the update manifest lacks \"platforms\"");
  if (!platforms->is_object()) return failure("the update manifest has a \"platforms\" that is not an object");

  // Reached only after the whole top level is checked, so a malformed manifest is reported even
  // when there is nothing newer. An equal or older version returns an empty reading.
  if (compare_versions(*version, running) <= 0) return {};

  const std::string key(platform_key);
  auto entry = platforms->find(key);
  if (entry == platforms->end()) return failure("the update manifest has no release for " + key);
  if (!entry->is_object()) return failure("the update manifest's release for " + key + " is not an object");
  const std::string entry_where = "the update manifest's release for " + key;
  auto url = text_member(*entry, "url", entry_where, error);
  if (!url) return failure(error);
  auto signature = text_member(*entry, "signature", entry_where, error);
  if (!signature) return failure(error);
  if (!is_https(*url)) return failure("the update manifest's release for " + key + " is not at an https address");

  // The version is passed on as the manifest's own text, build metadata included.
  return {std::nullopt, Release{*version_text, std::move(notes), std::move(*url), std::move(*signature)}};
}

}  // namespace ondaro::update
