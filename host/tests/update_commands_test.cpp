// check_for_update and install_update through the command bridge.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bridge/command_bridge.h"
#include "bridge_parts.h"
#include "update/updater.h"
#include "update_fakes.h"

namespace ondaro::bridge {
namespace {

using nlohmann::json;
using namespace ondaro::testing;

class UpdateCommands : public ::testing::Test, protected testing::BridgeParts {
 protected:
  // The updater starts at version 0.1.0 for linux-x86_64 and uses the fake network and installer.
  // Those two members are declared before it, so they are constructed first.
  UpdateCommands()
      : updater({kEndpoint, base64(kKeyA), "0.1.0", "linux-x86_64"}, http, installer) {}

  // Builds a bridge over the shared BridgeParts services with the given updater. Passing nullptr
  // makes the bridge answer as if updates were not configured.
  CommandBridge bridge_with(update::Updater* with) {
    return CommandBridge(state, Services{.store = store, .window = window, .tray = tray, .notifier = notifier,
                                        .updater = with});
  }
  // Answers the manifest address with the given text and the release address with the release
  // bytes, which default to kMessage.
  void serve(const std::string& manifest_text, const std::string& release = kMessage) {
    http.answers[kEndpoint] = {std::nullopt, 200, manifest_text};
    http.answers[kReleaseUrl] = {std::nullopt, 200, release};
  }

  FakeHttp http;
  FakeInstaller installer;
  update::Updater updater;
};

TEST_F(UpdateCommands, CheckAnswersTheRecordAndNeverFails) {
  auto bridge = bridge_with(&updater);
  serve(manifest("0.2.0"));
  auto outcome = bridge.dispatch("check_for_update", json::object());
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.result_json,
            R"({"available":true,"currentVersion":"0.1.0","version":"0.2.0","notes":"Calmer countdown"})");

  // With no answers left, the fake reports an unreachable host, which the record gives as reason
  // "offline". Parsed JSON is compared, so member order does not matter.
  http.answers.clear();
  outcome = bridge.dispatch("check_for_update", json::object());
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(json::parse(outcome.result_json),
            json::parse(R"({"available":false,"currentVersion":"0.1.0",
                            "error":"could not fetch the update manifest: Could not resolve host",
                            "reason":"offline"})"));
}

TEST_F(UpdateCommands, InstallAnswersNullFailsOrRestartsWithoutReply) {
  auto bridge = bridge_with(&updater);
  serve(manifest("0.1.0"));
  // The manifest names the running version, so the bridge answers null and does not restart.
  auto nothing = bridge.dispatch("install_update", json::object());
  EXPECT_TRUE(nothing.ok && !nothing.restarting);
  EXPECT_EQ(nothing.result_json, "null");

  // The manifest's signature accepts kMessage, as the last install shows, so the bytes "tampered"
  // fail verification.
  serve(manifest("0.2.0"), "tampered");
  auto refused = bridge.dispatch("install_update", json::object());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "the update was not installed: the signature does not match the file");

  // The failed attempt left the same updater free to install again; the fake installer then
  // records the bytes and one restart.
  serve(manifest("0.2.0"));
  auto installed = bridge.dispatch("install_update", json::object());
  EXPECT_TRUE(installed.restarting);
  EXPECT_EQ(installer.installed, std::vector<std::string>{kMessage});
  EXPECT_EQ(installer.restarts, 1);
  // Updates touch no shared host state.
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(UpdateCommands, WithoutAnUpdaterUpdatesAreNotConfigured) {
  auto bridge = bridge_with(nullptr);
  auto check = bridge.dispatch("check_for_update", json::object());
  ASSERT_TRUE(check.ok);
  EXPECT_EQ(check.result_json,
            R"({"available":false,"currentVersion":"0.1.0","error":"updates are not configured in this build","reason":"notConfigured"})");
  auto install = bridge.dispatch("install_update", json::object());
  EXPECT_FALSE(install.ok);
  EXPECT_EQ(install.error, "updates are not configured in this build");
}

// The program always has an updater; a build without an endpoint gives it
// an empty one. Calls overlapping on worker threads must each get the same
// answer, never "already being installed".
TEST_F(UpdateCommands, OverlappingInstallsWithoutAnEndpointAreAllNotConfigured) {
  // With an empty endpoint and key, every overlapping call must fail as not configured without
  // ever reaching the network.
  update::Updater unconfigured({"", "", "0.1.0", "linux-x86_64"}, http, installer);
  auto bridge = bridge_with(&unconfigured);
  constexpr int kRounds = 20, kCalls = 50;
  // 20 rounds of 50 threads fill 1000 slots. Each thread writes only its own slot, so the vector
  // needs no lock.
  std::vector<std::string> answers(kRounds * kCalls);
  for (int round = 0; round < kRounds; ++round) {
    // Per-round countdown: each thread decrements it and then spins until all 50 threads of that
    // round have arrived.
    std::atomic<int> waiting{kCalls};
    std::vector<std::thread> threads;
    for (int i = 0; i < kCalls; ++i) {
      threads.emplace_back([&, slot = round * kCalls + i] {
        // All start together, so that the calls overlap.
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        auto outcome = bridge.dispatch("install_update", json::object());
        // A success is stored as "<ok>" so that it fails the final comparison like any other wrong
        // answer.
        answers[slot] = outcome.ok ? "<ok>" : outcome.error;
      });
    }
    for (auto& thread : threads) thread.join();
  }
  for (const auto& answer : answers) ASSERT_EQ(answer, "updates are not configured in this build");
  // No request and no installed release show that each call was rejected before any work started.
  EXPECT_TRUE(http.requests.empty());
  EXPECT_TRUE(installer.installed.empty());
}

}  // namespace
}  // namespace ondaro::bridge
