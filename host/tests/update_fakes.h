/*
 * Supplies fakes for the HTTP client and the update installer, plus helpers that build manifests
 * and base64 text for the update tests. FakeHttp answers from a table keyed by URL and records
 * every request. It streams bodies to the caller's sink in 4096-byte pieces within the request's
 * byte bound, and it can hold one URL at a gate so a test can overlap calls. FakeInstaller hands
 * out in-memory staged releases whose destructors count those never put in place, so tests can
 * compare staged against discarded.
 */
#pragma once
// Stand-ins for the network and the installer, and the test releases that
// the update tests serve.
#include <sodium.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <set>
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
  // The libsodium length includes a terminating NUL, which is dropped after encoding.
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// Builds manifest text for one linux-x86_64 release at kReleaseUrl; the default signature is
// base64 of kPrehashedByA. An empty notes_member leaves "notes" out. Example: manifest("0.2.0")
// gives {"version": "0.2.0", "notes": "Calmer countdown", "platforms": {"linux-x86_64": {...}}}.
inline std::string manifest(const std::string& version, const std::string& signature = base64(kPrehashedByA),
                            const std::string& notes_member = R"("notes": "Calmer countdown", )") {
  return R"({"version": ")" + version + R"(", )" + notes_member + R"("platforms": {"linux-x86_64": {"url": ")" +
         kReleaseUrl + R"(", "signature": ")" + signature + R"("}}})";
}

// Answers from a table; bodies are handed over in pieces and cut at the
// request's bound, as the real client does.
class FakeHttp : public HttpClient {
 public:
  static constexpr std::size_t kPiece = 4096;
  std::map<std::string, HttpResponse> answers;
  // Addresses that answer 200 with a body that never ends.
  std::set<std::string> endless;
  std::vector<HttpRequest> requests;
  // When set, a request for this address waits until `open_gate` is called.
  std::string gated_url;

  HttpResponse fetch(const HttpRequest& request, const update::BodySink& sink) override {
    HttpResponse answer;
    bool unending = false;
    {
      std::unique_lock lock(mutex_);
      requests.push_back(request);
      // The caller announces that it reached the gate, then sleeps with the lock released until
      // open_gate. Once opened, the gate stays open for later requests.
      if (request.url == gated_url) {
        reached_gate_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return gate_open_; });
      }
      unending = endless.count(request.url) > 0;
      auto it = answers.find(request.url);
      // Endless addresses take priority over the table. An address in neither is reported as an
      // unreachable host with status 0.
      if (unending)
        answer = {std::nullopt, 200, {}};
      else if (it == answers.end())
        answer = {"Could not resolve host", 0, {}, /*unreachable=*/true};
      else
        answer = it->second;
    }
    // Errors come back at once with their stored status, and nothing is streamed.
    if (answer.error) return answer;
    std::size_t received = 0;
    auto deliver = [&](std::string_view piece) -> std::optional<std::string> {
      // The check compares against the room left, and received never exceeds max_bytes. Example:
      // with a 1 MiB bound, an endless body passes 256 pieces of 4096 bytes and the 257th fails.
      if (piece.size() > request.max_bytes - received) return "the answer is larger than " + update::size_text(request.max_bytes);
      received += piece.size();
      return sink(piece);
    };
    const std::string body = unending ? std::string(kPiece, 'x') : std::move(answer.body);
    do {
      for (std::size_t at = 0; at < body.size(); at += kPiece)
        if (auto error = deliver(std::string_view(body).substr(at, kPiece))) return {error, 200, {}};
    } while (unending);
    // The body has already gone to the sink, so the reply carries only the status.
    return {std::nullopt, answer.status, {}};
  }
  // Blocks the caller until some fetch is waiting at the gate.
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

// Keeps staged releases in memory and counts what becomes of them.
class FakeInstaller : public UpdateInstaller {
 public:
  std::optional<InstallRefusal> refuse;
  std::optional<std::string> stage_error;
  std::optional<std::string> place_error;
  std::vector<std::string> installed;
  int restarts = 0;
  int staged = 0;     // releases begun
  int discarded = 0;  // releases dropped without being put in place

  std::optional<InstallRefusal> refusal() override { return refuse; }
  Staging stage() override {
    // stage_error makes staging fail without counting a release as staged.
    if (stage_error) return {nullptr, *stage_error};
    ++staged;
    return {std::make_unique<Staged>(*this), {}};
  }
  void restart() override { ++restarts; }

 private:
  class Staged : public StagedRelease {
   public:
    explicit Staged(FakeInstaller& owner) : owner_(owner) {}
    ~Staged() override {
      // Releases destroyed without put_in_place count as discarded, so staged minus discarded
      // equals the releases placed.
      if (!placed_) ++owner_.discarded;
    }
    std::optional<std::string> append(std::string_view piece) override {
      data_.append(piece);
      return std::nullopt;
    }
    std::uint64_t size() const override { return data_.size(); }
    std::optional<std::string> read_pieces(const Take& take) override {
      // Feeds the data in 5-byte pieces, so readers that work piece by piece see many small
      // pieces.
      for (std::size_t at = 0; at < data_.size(); at += 5) take(std::string_view(data_).substr(at, 5));
      return std::nullopt;
    }
    std::optional<std::string> read_whole(const Take& take) override {
      take(data_);
      return std::nullopt;
    }
    std::optional<std::string> put_in_place() override {
      // A place_error returns before placed_ is set, so the release still counts as discarded when
      // destroyed.
      if (owner_.place_error) return owner_.place_error;
      placed_ = true;
      owner_.installed.push_back(data_);
      return std::nullopt;
    }

   private:
    FakeInstaller& owner_;
    std::string data_;
    bool placed_ = false;
  };
};

}  // namespace ondaro::testing
