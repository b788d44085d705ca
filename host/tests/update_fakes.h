#pragma once
// Stand-ins for the network and the installer, and the test releases that
// the update tests serve.
#include <sodium.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "minisign_fixtures.h"
#include "platform/update_installer.h"
#include "update/http_client.h"

namespace ondaro::testing {

using update::HttpClient;
using update::HttpRequest;
using update::HttpResponse;

inline constexpr const char* kEndpoint = "https://updates.test/ondaro/updates/latest.json";
inline constexpr const char* kReleaseUrl = "https://downloads.test/ondaro-9.9.9";

inline std::string base64(std::string_view text) {
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

inline std::string manifest(const std::string& version, const std::string& signature = base64(kPrehashedByA),
                            const std::string& notes_member = R"("notes": "Calmer countdown", )") {
  return R"({"version": ")" + version + R"(", )" + notes_member + R"("platforms": {"linux-x86_64": {"url": ")" +
         kReleaseUrl + R"(", "signature": ")" + signature + R"("}}})";
}

class FakeHttp : public HttpClient {
 public:
  std::map<std::string, HttpResponse> answers;
  std::vector<HttpRequest> requests;
  // When set, a request for this address waits until `open_gate` is called.
  std::string gated_url;

  HttpResponse get(const HttpRequest& request) override {
    std::unique_lock lock(mutex_);
    requests.push_back(request);
    if (request.url == gated_url) {
      reached_gate_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return gate_open_; });
    }
    auto it = answers.find(request.url);
    if (it == answers.end()) return {"Could not resolve host", 0, {}};
    return it->second;
  }
  void wait_at_gate() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reached_gate_; });
  }
  void open_gate() {
    std::lock_guard lock(mutex_);
    gate_open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_gate_ = false, gate_open_ = false;
};

class FakeInstaller : public UpdateInstaller {
 public:
  std::optional<std::string> refuse;
  std::optional<std::string> install_error;
  std::vector<std::string> installed;
  int restarts = 0;

  std::optional<std::string> refusal() override { return refuse; }
  std::optional<std::string> install(std::string_view release) override {
    if (install_error) return install_error;
    installed.emplace_back(release);
    return std::nullopt;
  }
  void restart() override { ++restarts; }
};

}  // namespace ondaro::testing
