/*
 * Drives Updater against the fake network and installer. The checks cover what check_for_update
 * reports for each manifest, installer refusal and network failure, and which requests it makes.
 * They also cover how install_update downloads, verifies, stages and places a release before
 * restarting. Installs must exclude each other: a second install while one runs fails at once, a
 * failed install frees the updater for another try, and a successful one keeps it closed.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <optional>
#include <vector>

#include "update_fakes.h"

namespace ondaro::update {
namespace {

using namespace ondaro::testing;

class UpdaterTest : public ::testing::Test {
 public:
  // Defaults to a fully set configuration: the test endpoint, base64 of kKeyA, version 0.1.0 and
  // platform linux-x86_64. Tests pass "" for endpoint or key to leave that part unset.
  UpdateConfig config(std::string endpoint = kEndpoint, std::string key = base64(kKeyA)) {
    return {std::move(endpoint), std::move(key), "0.1.0", "linux-x86_64"};
  }
  void serve(const std::string& manifest_text, const std::string& release = kMessage) {
    http.answers[kEndpoint] = {std::nullopt, 200, manifest_text};
    http.answers[kReleaseUrl] = {std::nullopt, 200, release};
  }
  FakeHttp http;
  FakeInstaller installer;
};

TEST_F(UpdaterTest, WithoutEndpointOrKeyNothingIsAsked) {
  // Either an empty endpoint or an empty key makes the updater unconfigured for both checking and
  // installing.
  for (auto cfg : {config(""), config(kEndpoint, "")}) {
    Updater updater(cfg, http, installer);
    EXPECT_EQ(updater.check_for_update().to_json(),
              R"({"available":false,"currentVersion":"0.1.0","error":"updates are not configured in this build","reason":"notConfigured"})");
    auto install = updater.install_update();
    EXPECT_EQ(install.kind, InstallResult::Kind::Failed);
    EXPECT_EQ(install.error, "updates are not configured in this build");
  }
  // An http address is rejected before any request, as the empty request list at the end confirms.
  Updater plain_http(config("http://updates.test/ondaro/updates/latest.json"), http, installer);
  EXPECT_EQ(plain_http.check_for_update().error, "the update endpoint is not an https address");
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(UpdaterTest, CheckAnswersWithTheResultRecord) {
  Updater updater(config(), http, installer);
  struct Row {
    std::string manifest;
    std::string json;
  };
  // Equal and older versions report nothing available, while a pre-release of a higher version
  // counts as newer. The bad signature "s" does not matter to a check, and an empty notes member
  // drops "notes" from the record. A manifest without this platform fails with reason "failed".
  const Row table[] = {
      {manifest("0.1.0"), R"({"available":false,"currentVersion":"0.1.0"})"},
      {manifest("0.0.3"), R"({"available":false,"currentVersion":"0.1.0"})"},
      {manifest("0.2.0-rc.1"), R"({"available":true,"currentVersion":"0.1.0","version":"0.2.0-rc.1","notes":"Calmer countdown"})"},
      {manifest("1.0.0", "s", ""), R"({"available":true,"currentVersion":"0.1.0","version":"1.0.0"})"},
      {R"({"version": "0.2.0", "platforms": {}})",
       R"({"available":false,"currentVersion":"0.1.0","error":"the update manifest has no release for linux-x86_64","reason":"failed"})"},
  };
  for (const auto& row : table) {
    serve(row.manifest);
    EXPECT_EQ(updater.check_for_update().to_json(), row.json) << row.manifest;
  }
  // The manifest is asked for as JSON, bounded, and nothing is downloaded.
  ASSERT_EQ(http.requests.size(), std::size(table));
  for (const auto& request : http.requests) {
    EXPECT_EQ(request.url, kEndpoint);
    EXPECT_EQ(request.accept, "application/json");
    EXPECT_EQ(request.max_bytes, 1024u * 1024u);
  }
}

TEST_F(UpdaterTest, FetchFailuresAreReportedInTheRecord) {
  Updater updater(config(), http, installer);
  // The fake returns the stored error at once, and the updater prefixes it with "could not fetch
  // the update manifest: ".
  http.answers[kEndpoint] = {"the server answered with HTTP status 404", 404, {}};
  auto result = updater.check_for_update();
  EXPECT_FALSE(result.available);
  EXPECT_EQ(result.current_version, "0.1.0");
  EXPECT_EQ(result.error, "could not fetch the update manifest: the server answered with HTTP status 404");

  // Installing repeats the check's failure text word for word.
  auto install = updater.install_update();
  EXPECT_EQ(install.kind, InstallResult::Kind::Failed);
  EXPECT_EQ(install.error, "could not fetch the update manifest: the server answered with HTTP status 404");
}

// Every check without a release names why, so the settings card can say
// what is true; where the program lives comes before the build's settings.
TEST_F(UpdaterTest, EachFailedCheckNamesItsReason) {
  using Kind = InstallRefusal::Kind;
  const std::string package_text = "Ondaro was installed by the system's package manager";
  struct Row {
    std::string name;
    UpdateConfig config;
    std::optional<InstallRefusal> refusal;
    std::optional<HttpResponse> answer;  // none: the endpoint's name is not found
    std::string error;
    CheckProblem reason;
    bool asks_server;
  };
  // Installer refusals come before configuration, so a package-managed copy with no endpoint
  // reports PackageManaged, not NotConfigured; a refusal of kind Other becomes Failed. Only
  // unreachable answers become Offline: the missing table entry and the refused connection. A 503,
  // a certificate failure and bad JSON are Failed. Rows with asks_server false must not reach the
  // network.
  const Row table[] = {
      {"no endpoint", config(""), std::nullopt, std::nullopt, kNotConfigured, CheckProblem::NotConfigured, false},
      {"no key", config(kEndpoint, ""), std::nullopt, std::nullopt, kNotConfigured, CheckProblem::NotConfigured, false},
      {"installed by the package manager", config(), InstallRefusal{Kind::PackageManaged, package_text}, std::nullopt,
       package_text, CheckProblem::PackageManaged, false},
      {"package manager, no endpoint either", config(""), InstallRefusal{Kind::PackageManaged, package_text},
       std::nullopt, package_text, CheckProblem::PackageManaged, false},
      {"read-only folder", config(), InstallRefusal{Kind::ReadOnly, "its folder cannot be written"}, std::nullopt,
       "its folder cannot be written", CheckProblem::ReadOnly, false},
      {"program file unknown", config(), InstallRefusal{Kind::Other, "cannot find the running program's file"},
       std::nullopt, "cannot find the running program's file", CheckProblem::Failed, false},
      {"plain http endpoint", config("http://updates.test/ondaro/updates/latest.json"), std::nullopt, std::nullopt,
       "the update endpoint is not an https address", CheckProblem::Failed, false},
      {"offline", config(), std::nullopt, std::nullopt, "could not fetch the update manifest: Could not resolve host",
       CheckProblem::Offline, true},
      {"refused connection", config(), std::nullopt,
       HttpResponse{"Couldn't connect to server", 0, {}, /*unreachable=*/true},
       "could not fetch the update manifest: Couldn't connect to server", CheckProblem::Offline, true},
      {"error status", config(), std::nullopt, HttpResponse{"the server answered with HTTP status 503", 503, {}},
       "could not fetch the update manifest: the server answered with HTTP status 503", CheckProblem::Failed, true},
      {"untrusted certificate", config(), std::nullopt,
       HttpResponse{"SSL peer certificate or SSH remote key was not OK", 0, {}},
       "could not fetch the update manifest: SSL peer certificate or SSH remote key was not OK", CheckProblem::Failed,
       true},
      {"unusable manifest", config(), std::nullopt, HttpResponse{std::nullopt, 200, "{not json"},
       "the update manifest is not valid JSON", CheckProblem::Failed, true},
  };
  for (const auto& row : table) {
    // Each row starts from an empty table and request list, so the request count is per row.
    http.answers.clear();
    http.requests.clear();
    if (row.answer) http.answers[kEndpoint] = *row.answer;
    // The installer is shared by all rows, so its refusal is set for each row. staged is never
    // reset, and asserting zero each time keeps it at zero.
    installer.refuse = row.refusal;
    Updater updater(row.config, http, installer);
    auto result = updater.check_for_update();
    EXPECT_FALSE(result.available) << row.name;
    EXPECT_EQ(result.error, row.error) << row.name;
    EXPECT_EQ(result.reason, row.reason) << row.name;
    // The JSON record carries the same reason under its problem_name.
    EXPECT_EQ(nlohmann::json::parse(result.to_json())["reason"], problem_name(row.reason)) << row.name;
    EXPECT_EQ(http.requests.size(), row.asks_server ? 1u : 0u) << row.name;
    // Installing fails with the same text, having downloaded nothing.
    auto install = updater.install_update();
    EXPECT_EQ(install.kind, InstallResult::Kind::Failed) << row.name;
    EXPECT_EQ(install.error, row.error) << row.name;
    EXPECT_EQ(installer.staged, 0) << row.name;
  }
  // A check that finds a release or none has no reason.
  installer.refuse.reset();
  Updater updater(config(), http, installer);
  for (const char* version : {"0.1.0", "9.9.9"}) {
    serve(manifest(version));
    // Both the equal "0.1.0" and the newer "9.9.9" answer without a reason.
    EXPECT_EQ(updater.check_for_update().reason, std::nullopt) << version;
  }
}

TEST_F(UpdaterTest, InstallsAVerifiedReleaseAndRestarts) {
  Updater updater(config(), http, installer);
  serve(manifest("9.9.9"));
  auto result = updater.install_update();
  EXPECT_EQ(result.kind, InstallResult::Kind::Restarting) << result.error;
  EXPECT_EQ(installer.installed, std::vector<std::string>{kMessage});
  EXPECT_EQ(installer.restarts, 1);
  // The manifest is fetched first, then the release as raw bytes with a 512 MiB bound (536,870,912
  // bytes).
  ASSERT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(http.requests[1].url, kReleaseUrl);
  EXPECT_EQ(http.requests[1].accept, "application/octet-stream");
  EXPECT_EQ(http.requests[1].max_bytes, 512u * 1024u * 1024u);
  // The program is going away: no second install starts.
  EXPECT_EQ(updater.install_update().error, "an update is already being installed");
}

TEST_F(UpdaterTest, NoNewerReleaseInstallsNothing) {
  Updater updater(config(), http, installer);
  serve(manifest("0.1.0"));
  // With nothing newer, only the manifest is fetched and nothing is placed or restarted.
  EXPECT_EQ(updater.install_update().kind, InstallResult::Kind::NothingToInstall);
  EXPECT_EQ(http.requests.size(), 1u);
  EXPECT_TRUE(installer.installed.empty());
  EXPECT_EQ(installer.restarts, 0);
}

TEST_F(UpdaterTest, NothingIsInstalledWhenAnyStepFails) {
  struct Row {
    std::string name;
    std::function<void(UpdaterTest&)> arrange;
    std::string error;
  };
  // Each row breaks one step of the install: the signature, the key, its encoding, the download
  // status or size, the installer's refusal, staging or placing. Every row must end with nothing
  // installed and no restart.
  const Row table[] = {
      {"tampered release", [](UpdaterTest& t) { t.serve(manifest("9.9.9"), "Ondaro 9.9.9 release bytes!\n"); },
       "the update was not installed: the signature does not match the file"},
      {"other key", [](UpdaterTest& t) { t.serve(manifest("9.9.9", base64(kPrehashedByB))); },
       "the update was not installed: the signature was made with another key"},
      {"undecodable signature", [](UpdaterTest& t) { t.serve(manifest("9.9.9", "not a signature")); },
       "the update was not installed: the signature cannot be decoded: it is not base64 text"},
      {"download status",
       [](UpdaterTest& t) {
         t.serve(manifest("9.9.9"));
         t.http.answers[kReleaseUrl] = {"the server answered with HTTP status 500", 500, {}};
       },
       "could not download the update: the server answered with HTTP status 500"},
      {"download without end",
       [](UpdaterTest& t) {
         t.serve(manifest("9.9.9"));
         t.http.endless.insert(kReleaseUrl);
       },
       "could not download the update: the answer is larger than 1 MiB"},
      {"package manager",
       [](UpdaterTest& t) {
         t.serve(manifest("9.9.9"));
         // A refusal fails the install before anything is staged, so staged and discarded both
         // stay zero.
         t.installer.refuse = InstallRefusal{InstallRefusal::Kind::PackageManaged, "update it through the package manager"};
       },
       "update it through the package manager"},
      {"unwritable folder",
       [](UpdaterTest& t) {
         t.serve(manifest("9.9.9"));
         t.installer.stage_error = "cannot write the update beside /opt/ondaro: Permission denied";
       },
       "cannot write the update beside /opt/ondaro: Permission denied"},
      {"rename refused",
       [](UpdaterTest& t) {
         t.serve(manifest("9.9.9"));
         t.installer.place_error = "cannot put the update in place of /opt/ondaro/ondaro: Is a directory";
       },
       "cannot put the update in place of /opt/ondaro/ondaro: Is a directory"},
  };
  for (const auto& row : table) {
    UpdaterTest& t = *this;
    t.http.answers.clear();
    t.http.endless.clear();
    // A fresh installer per row resets the counters and clears refuse, stage_error and place_error
    // left by the row before.
    t.installer = FakeInstaller();
    row.arrange(t);
    auto cfg = config();
    // Lowers the release bound to 1 MiB, so the endless download fails after 256 pieces of 4096
    // bytes with the size error text.
    cfg.max_release_bytes = 1024 * 1024;
    Updater updater(cfg, http, installer);
    auto result = updater.install_update();
    EXPECT_EQ(result.kind, InstallResult::Kind::Failed) << row.name;
    EXPECT_EQ(result.error, row.error) << row.name;
    // This holds even for the rename row, because put_in_place returns the place_error before
    // recording the data.
    EXPECT_TRUE(installer.installed.empty()) << row.name;
    EXPECT_EQ(installer.restarts, 0) << row.name;
    // Whatever was downloaded has been let go.
    EXPECT_EQ(installer.discarded, installer.staged) << row.name;
  }
}

TEST_F(UpdaterTest, ARefusedCopyAsksNoServerAndDownloadsNothing) {
  Updater updater(config(), http, installer);
  serve(manifest("9.9.9"));
  // The refusal is set after serving, so a newer release exists, yet neither the check nor the
  // install fetches the manifest.
  installer.refuse = InstallRefusal{InstallRefusal::Kind::PackageManaged, "update it through the package manager"};
  // Not offered what it could not install.
  auto check = updater.check_for_update();
  EXPECT_FALSE(check.available);
  EXPECT_EQ(check.reason, CheckProblem::PackageManaged);
  EXPECT_EQ(updater.install_update().kind, InstallResult::Kind::Failed);
  EXPECT_TRUE(http.requests.empty());
  EXPECT_EQ(installer.staged, 0);
}

TEST_F(UpdaterTest, ASecondInstallWhileOneRunsFailsAtOnce) {
  Updater updater(config(), http, installer);
  serve(manifest("9.9.9"), "Ondaro 9.9.9 release bytes, altered\n");
  // Gates only the release download, so the first install fetches the manifest and then waits
  // inside the fake.
  http.gated_url = kReleaseUrl;
  auto first = std::async(std::launch::async, [&] { return updater.install_update(); });
  // Returns once the first install is parked at the gate, so the second call surely overlaps it.
  http.wait_at_gate();
  auto second = updater.install_update();
  EXPECT_EQ(second.kind, InstallResult::Kind::Failed);
  EXPECT_EQ(second.error, "an update is already being installed");
  // Checks are not held up by an install.
  EXPECT_TRUE(updater.check_for_update().available);
  // Opening the gate lets the first install download the altered bytes, which then fail
  // verification.
  http.open_gate();
  EXPECT_EQ(first.get().error, "the update was not installed: the signature does not match the file");

  // Once the first has failed, installing may be tried again.
  serve(manifest("9.9.9"));
  // The gate stays open, so this download does not wait, and the correct release installs and
  // restarts.
  EXPECT_EQ(updater.install_update().kind, InstallResult::Kind::Restarting);
}

}  // namespace
}  // namespace ondaro::update
