/*
 * Joins a save from its numbered slices. Slice 0 starts a new assembly, each later slice must
 * continue the same save and count at the next index, and the last slice hands back the joined
 * text. Any refusal also drops the unfinished assembly, so every later slice other than 0 is
 * refused as well.
 */
#include "bridge/save_parts.h"

namespace ondaro::bridge {

SaveParts::Result SaveParts::accept(SavePart part) {
  if (part.count == 0 || part.index >= part.count) {
    current_.reset();
    return Refused{"save part " + std::to_string(part.index) + " of " + std::to_string(part.count) +
                   " is outside its save"};
  }
  if (part.index == 0) {
    current_ = Assembly{part.save, part.count, 0, {}};
  } else if (!current_ || current_->save != part.save || current_->count != part.count ||
             current_->next != part.index) {
    current_.reset();
    return Refused{"save part " + std::to_string(part.index) + " of save " + std::to_string(part.save) +
                   " arrived out of order"};
  }
  if (current_->text.size() + part.text.size() > max_bytes_) {
    current_.reset();
    // Whole MiB, truncated: a bound of 33554432 shows as "32 MiB". Bounds below 1 MiB are shown in
    // bytes.
    const std::string bound = max_bytes_ >= (std::size_t{1} << 20) ? std::to_string(max_bytes_ >> 20) + " MiB"
                                                                    : std::to_string(max_bytes_) + " bytes";
    return Refused{"the document is too large to save: its text passes " + bound};
  }
  current_->text += part.text;
  current_->next += 1;
  if (current_->next < current_->count) return Incomplete{};
  // The text is moved out before the reset, so the result takes over the assembly's storage.
  Complete complete{std::move(current_->text)};
  current_.reset();
  return complete;
}

}  // namespace ondaro::bridge
