#pragma once
// HttpClient over libcurl: https only (redirects too), certificates checked,
// time-outs, the proxy from the environment (https_proxy, no_proxy).
#include <string>

#include "update/http_client.h"

namespace ondaro::update {

class CurlHttpClient : public HttpClient {
 public:
  // `extra_ca_file`, when not empty, is trusted instead of the system's
  // certificate store (a test server's certificate); shipped builds pass "".
  explicit CurlHttpClient(std::string extra_ca_file = {});
  HttpResponse fetch(const HttpRequest& request, const BodySink& sink) override;

 private:
  std::string ca_file_;
};

}  // namespace ondaro::update
