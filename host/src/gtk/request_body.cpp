/*
 * Reads the stream to its end in blocking 1 MiB chunks and gathers it into one text. Index 0 of
 * the variant carries the body, index 1 a failure text.
 */
#include "gtk/request_body.h"

#include <vector>

namespace ondaro::gtk {

std::variant<std::string, std::string> read_request_body(GInputStream* stream, std::size_t max_bytes,
                                                         const std::string& too_large) {
  using Result = std::variant<std::string, std::string>;
  std::string body;
  std::vector<char> chunk(1 << 20);
  for (;;) {
    GError* error = nullptr;
    const gssize got = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, &error);
    if (got < 0) {
      Result failure{std::in_place_index<1>, std::string("the save could not be read: ") + error->message};
      g_error_free(error);
      return failure;
    }
    if (got == 0) return Result{std::in_place_index<0>, std::move(body)};
    // Checked before appending, so the body never grows past max_bytes; a body of exactly
    // max_bytes is accepted.
    if (body.size() + static_cast<std::size_t>(got) > max_bytes) return Result{std::in_place_index<1>, too_large};
    body.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace ondaro::gtk
