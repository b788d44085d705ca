#include "bridge/save_parts.h"

#include <charconv>

namespace ondaro::bridge {

std::optional<SavePart> read_save_part_label(std::string_view query) {
  std::optional<std::uint64_t> save, index, last;
  for (bool more = !query.empty(); more;) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    more = end != std::string_view::npos;
    if (more) query.remove_prefix(end + 1);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = pair.substr(0, equals), digits = pair.substr(equals + 1);
    std::uint64_t value = 0;
    const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || rest != digits.data() + digits.size()) return std::nullopt;
    auto* slot = name == "save" ? &save : name == "index" ? &index : name == "last" ? &last : nullptr;
    if (!slot || *slot) return std::nullopt;  // an unknown or repeated name
    *slot = value;
  }
  if (!save || !index || (last && *last != 1)) return std::nullopt;
  return SavePart{*save, static_cast<std::size_t>(*index), last.has_value(), {}};
}

SaveParts::Result SaveParts::accept(SavePart part) {
  if (part.index == 0) {
    current_ = Assembly{part.save, 0, {}};
  } else if (!current_ || current_->save != part.save || current_->next != part.index) {
    current_.reset();
    return Refused{"save part " + std::to_string(part.index) + " of save " + std::to_string(part.save) +
                   " arrived out of order"};
  }
  if (current_->text.size() + part.text.size() > max_bytes_) {
    current_.reset();
    return Refused{"bridge message is too large"};
  }
  current_->text += part.text;
  current_->next += 1;
  if (!part.last) return Incomplete{};
  Complete complete{std::move(current_->text)};
  current_.reset();
  return complete;
}

}  // namespace ondaro::bridge
