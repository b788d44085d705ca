#pragma once
// Fetching one https address: a small interface so the updater's logic is
// tested without a network.
#include <cstddef>
#include <optional>
#include <string>

namespace ondaro::update {

struct HttpRequest {
  std::string url;
  std::string accept;     // the Accept header's media type
  std::size_t max_bytes;  // a longer body fails the request
};

struct HttpResponse {
  std::optional<std::string> error;  // the request could not be completed
  long status = 0;                   // the final HTTP status (after redirects)
  std::string body;                  // for a 2xx status
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // May be called from several threads at once.
  virtual HttpResponse get(const HttpRequest& request) = 0;
};

// "1 MiB", "512 MiB", "1500 bytes": a size bound for messages.
std::string size_text(std::size_t bytes);

}  // namespace ondaro::update
