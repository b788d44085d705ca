/*
 * Collects a fetched body in memory and formats byte bounds for messages.
 */
#include "update/http_client.h"

namespace ondaro::update {

HttpResponse HttpClient::get(const HttpRequest& request) {
  std::string body;
  auto response = fetch(request, [&body](std::string_view piece) -> std::optional<std::string> {
    body.append(piece);
    return std::nullopt;
  });
  // A failed request leaves `body` empty, dropping any part received.
  if (!response.error) response.body = std::move(body);
  return response;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  // 1048576 gives "1 MiB"; 1572864 gives "1572864 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace ondaro::update
