#pragma once
// Reads the body of a request the page sends to the app's own scheme (a part
// of a large document's save), with a bound on its size. The stream is read to
// its end with blocking reads: the web engine hands the body over in memory.
#include <gio/gio.h>

#include <cstddef>
#include <string>
#include <variant>

namespace ondaro::gtk {

// The whole body, or a failure text: `too_large` when it exceeds `max_bytes`,
// else the stream's own error.
std::variant<std::string, std::string> read_request_body(GInputStream* stream, std::size_t max_bytes,
                                                         const std::string& too_large);

}  // namespace ondaro::gtk
