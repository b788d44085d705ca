#include "update/curl_http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "app_config.h"

namespace ondaro::update {
namespace {

constexpr long kConnectTimeoutSeconds = 15;
// A transfer slower than this for this long is given up, however large.
constexpr long kLowSpeedBytesPerSecond = 64;
constexpr long kLowSpeedSeconds = 30;
constexpr long kMaxRedirects = 5;

struct Body {
  std::string data;
  std::size_t max_bytes;
  bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  if (body->data.size() + n > body->max_bytes) {
    body->too_large = true;
    return 0;  // ends the transfer
  }
  body->data.append(data, n);
  return n;
}

}  // namespace

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

CurlHttpClient::CurlHttpClient(std::string extra_ca_file) : ca_file_(std::move(extra_ca_file)) {
  // Once per process, before any transfer on any thread.
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
  });
}

HttpResponse CurlHttpClient::get(const HttpRequest& request) {
  HttpResponse response;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    response.error = "cannot start an HTTP transfer";
    return response;
  }
  const std::string accept = "Accept: " + request.accept;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, accept.c_str()),
                                                                      curl_slist_free_all);
  const std::string agent = std::string(config::kProductName) + "/" + std::string(config::kVersion);
  char error_text[CURL_ERROR_SIZE] = "";
  Body body{{}, request.max_bytes};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file_.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  // No CURLOPT_PROXY: libcurl then takes https_proxy/HTTPS_PROXY and
  // no_proxy/NO_PROXY from the environment, as the desktop sets them.

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  const bool too_large = body.too_large || code == CURLE_FILESIZE_EXCEEDED;
  const bool answered = code == CURLE_OK || too_large;
  if (answered && (response.status < 200 || response.status > 299)) {
    response.error = "the server answered with HTTP status " + std::to_string(response.status);
  } else if (too_large) {
    response.error = "the answer is larger than " + size_text(request.max_bytes);
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    response.error = "only https addresses are followed";
  } else if (code != CURLE_OK) {
    response.error = std::string(curl_easy_strerror(code));
    if (error_text[0] != '\0') *response.error += std::string(" (") + error_text + ")";
  } else {
    response.body = std::move(body.data);
  }
  return response;
}

}  // namespace ondaro::update
