#pragma once
// Puts together the text of a large document that the page sends in slices
// (SavePart messages), so that no single message of many megabytes holds up
// the page or the main loop. The slices of one save arrive in order; a save
// that starts anew (slice 0) or a whole save sent meanwhile replaces an
// unfinished one, as the newest change wins. Nothing here parses the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "bridge/bridge_message.h"

namespace ondaro::bridge {

class SaveParts {
 public:
  struct Incomplete {};
  struct Complete {
    std::string text;  // the whole document's text
  };
  struct Refused {
    std::string error;
  };
  using Result = std::variant<Incomplete, Complete, Refused>;

  explicit SaveParts(std::size_t max_bytes = kMaxDocumentBytes) : max_bytes_(max_bytes) {}

  Result accept(SavePart part);
  // Drops an unfinished save: a newer whole save was sent.
  void drop() { current_.reset(); }
  bool unfinished() const { return current_.has_value(); }

 private:
  struct Assembly {
    std::uint64_t save;
    std::size_t count;
    std::size_t next;
    std::string text;
  };
  std::size_t max_bytes_;
  std::optional<Assembly> current_;
};

}  // namespace ondaro::bridge
