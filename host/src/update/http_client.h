#pragma once
// Fetching one https address: a small interface so the updater's logic is
// tested without a network.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ondaro::update {

struct HttpRequest {
  std::string url;
  std::string accept;     // the Accept header's media type
  std::size_t max_bytes;  // a longer body fails the request
};

struct HttpResponse {
  std::optional<std::string> error;  // the request could not be completed
  long status = 0;                   // the final HTTP status (after redirects)
  std::string body;                  // for a 2xx status, when asked for with `get`
  // With `error`: no answer came at all (no network, unknown name, refused
  // connection, time-out), as opposed to an answer that was not usable.
  bool unreachable = false;
};

// Takes each piece of a 2xx body as it arrives; an error text stops the
// transfer, and the request fails with that text.
using BodySink = std::function<std::optional<std::string>(std::string_view piece)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Hands the body to `sink` piece by piece, so it is never held whole; the
  // response's `body` stays empty. May be called from several threads at once.
  virtual HttpResponse fetch(const HttpRequest& request, const BodySink& sink) = 0;
  // The body collected in memory: for small answers only.
  HttpResponse get(const HttpRequest& request);
};

// "1 MiB", "512 MiB", "1500 bytes": a size bound for messages.
std::string size_text(std::size_t bytes);

}  // namespace ondaro::update
