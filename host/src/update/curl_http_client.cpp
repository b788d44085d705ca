/*
 * Runs one https transfer with libcurl, streaming each piece of a 2xx body into the caller's sink
 * through a Transfer record on fetch's stack. The write callback checks the status, the byte
 * budget and the sink before it accepts a piece; returning 0 makes libcurl stop, and the record's
 * flags tell fetch why. Afterwards fetch maps the outcome to one error text in a fixed priority.
 * The global libcurl set-up runs once, in the first constructor.
 */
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

struct Transfer {
  CURL* curl;
  const BodySink& sink;
  std::size_t max_bytes;
  std::size_t received = 0;
  bool too_large = false;
  bool refused_status = false;  // the answer was not 2xx: its body is not read
  std::optional<std::string> sink_error;
};

// The status is checked on every piece, so the body of a non-2xx answer, such as an error page,
// never reaches the sink.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    transfer->refused_status = true;
    return 0;  // ends the transfer
  }
  // Written as a subtraction so the sum cannot overflow: with max_bytes 100 and 90 received, a
  // 20-byte piece fails.
  if (n > transfer->max_bytes - transfer->received) {
    transfer->too_large = true;
    return 0;
  }
  transfer->received += n;
  if (auto error = transfer->sink(std::string_view(data, n))) {
    transfer->sink_error = std::move(error);
    return 0;
  }
  return n;
}

// No answer came at all, as opposed to an answer that was not usable.
bool unreachable(CURLcode code) {
  return code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT ||
         code == CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string extra_ca_file) : ca_file_(std::move(extra_ca_file)) {
  // Once per process, before any transfer on any thread.
  static std::once_flag once;
  // If the set-up throws, call_once leaves the flag unset and a later constructor tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
  });
}

HttpResponse CurlHttpClient::fetch(const HttpRequest& request, const BodySink& sink) {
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
  CURL* c = curl.get();
  // The order follows the struct: handle, sink, budget, received count, then the three outcome
  // fields.
  Transfer transfer{c, sink, request.max_bytes, 0, false, false, std::nullopt};

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // A plain http address, first or redirected, fails with CURLE_UNSUPPORTED_PROTOCOL, which is
  // reported below.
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
  // Lets libcurl refuse early when the server announces a larger size; on_data still enforces the
  // bound when none is announced.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  // No CURLOPT_PROXY: libcurl then takes https_proxy/HTTPS_PROXY and
  // no_proxy/NO_PROXY from the environment, as the desktop sets them.

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  const bool too_large = transfer.too_large || code == CURLE_FILESIZE_EXCEEDED;
  // The status is judged only when an answer arrived: the transfer completed or was stopped for
  // its size or status.
  const bool answered = code == CURLE_OK || too_large || transfer.refused_status;
  // The sink's own text comes first. A 404 is reported as "HTTP status 404" although
  // curl_easy_perform returned a write error, since refused_status marks it answered.
  if (transfer.sink_error) {
    response.error = std::move(transfer.sink_error);
  } else if (answered && (response.status < 200 || response.status > 299)) {
    response.error = "the server answered with HTTP status " + std::to_string(response.status);
  } else if (too_large) {
    response.error = "the answer is larger than " + size_text(request.max_bytes);
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    response.error = "only https addresses are followed";
  } else if (code != CURLE_OK) {
    response.error = std::string(curl_easy_strerror(code));
    // libcurl's detail text is added only when it wrote one.
    if (error_text[0] != '\0') *response.error += std::string(" (") + error_text + ")";
    response.unreachable = unreachable(code);
  }
  return response;
}

}  // namespace ondaro::update
