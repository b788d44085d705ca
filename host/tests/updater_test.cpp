#include "update/updater.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "update_fakes.h"

namespace ondaro::update {
namespace {

using namespace ondaro::testing;

class UpdaterTest : public ::testing::Test {
 public:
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
  for (auto cfg : {config(""), config(kEndpoint, "")}) {
    Updater updater(cfg, http, installer);
    EXPECT_EQ(updater.check_for_update().to_json(),
              R"({"available":false,"currentVersion":"0.1.0","error":"updates are not configured in this build"})");
    auto install = updater.install_update();
    EXPECT_EQ(install.kind, InstallResult::Kind::Failed);
    EXPECT_EQ(install.error, "updates are not configured in this build");
  }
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
  const Row table[] = {
      {manifest("0.1.0"), R"({"available":false,"currentVersion":"0.1.0"})"},
      {manifest("0.0.3"), R"({"available":false,"currentVersion":"0.1.0"})"},
      {manifest("0.2.0-rc.1"), R"({"available":true,"currentVersion":"0.1.0","version":"0.2.0-rc.1","notes":"Calmer countdown"})"},
      {manifest("1.0.0", "s", ""), R"({"available":true,"currentVersion":"0.1.0","version":"1.0.0"})"},
      {R"({"version": "0.2.0", "platforms": {}})",
       R"({"available":false,"currentVersion":"0.1.0","error":"the update manifest has no release for linux-x86_64"})"},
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
  http.answers[kEndpoint] = {"the server answered with HTTP status 404", 404, {}};
  auto result = updater.check_for_update();
  EXPECT_FALSE(result.available);
  EXPECT_EQ(result.current_version, "0.1.0");
  EXPECT_EQ(result.error, "could not fetch the update manifest: the server answered with HTTP status 404");

  auto install = updater.install_update();
  EXPECT_EQ(install.kind, InstallResult::Kind::Failed);
  EXPECT_EQ(install.error, "could not fetch the update manifest: the server answered with HTTP status 404");
}

TEST_F(UpdaterTest, InstallsAVerifiedReleaseAndRestarts) {
  Updater updater(config(), http, installer);
  serve(manifest("9.9.9"));
  auto result = updater.install_update();
  EXPECT_EQ(result.kind, InstallResult::Kind::Restarting) << result.error;
  EXPECT_EQ(installer.installed, std::vector<std::string>{kMessage});
  EXPECT_EQ(installer.restarts, 1);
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
      {"package manager",
       [](UpdaterTest& t) {
         t.serve(manifest("9.9.9"));
         t.installer.refuse = "update it through the package manager";
       },
       "update it through the package manager"},
      {"unwritable folder",
       [](UpdaterTest& t) {
         t.serve(manifest("9.9.9"));
         t.installer.install_error = "cannot write the update beside /opt/ondaro: Permission denied";
       },
       "cannot write the update beside /opt/ondaro: Permission denied"},
  };
  for (const auto& row : table) {
    UpdaterTest& t = *this;
    t.http.answers.clear();
    t.installer = FakeInstaller();
    row.arrange(t);
    Updater updater(config(), http, installer);
    auto result = updater.install_update();
    EXPECT_EQ(result.kind, InstallResult::Kind::Failed) << row.name;
    EXPECT_EQ(result.error, row.error) << row.name;
    EXPECT_TRUE(installer.installed.empty()) << row.name;
    EXPECT_EQ(installer.restarts, 0) << row.name;
  }
}

TEST_F(UpdaterTest, ARefusedInstallDownloadsNothing) {
  Updater updater(config(), http, installer);
  serve(manifest("9.9.9"));
  installer.refuse = "update it through the package manager";
  // The check still reports the release.
  EXPECT_TRUE(updater.check_for_update().available);
  EXPECT_EQ(updater.install_update().kind, InstallResult::Kind::Failed);
  for (const auto& request : http.requests) EXPECT_NE(request.url, kReleaseUrl);
}

TEST_F(UpdaterTest, ASecondInstallWhileOneRunsFailsAtOnce) {
  Updater updater(config(), http, installer);
  serve(manifest("9.9.9"), "Ondaro 9.9.9 release bytes, altered\n");
  http.gated_url = kReleaseUrl;
  auto first = std::async(std::launch::async, [&] { return updater.install_update(); });
  http.wait_at_gate();
  auto second = updater.install_update();
  EXPECT_EQ(second.kind, InstallResult::Kind::Failed);
  EXPECT_EQ(second.error, "an update is already being installed");
  // Checks are not held up by an install.
  EXPECT_TRUE(updater.check_for_update().available);
  http.open_gate();
  EXPECT_EQ(first.get().error, "the update was not installed: the signature does not match the file");

  // Once the first has failed, installing may be tried again.
  serve(manifest("9.9.9"));
  EXPECT_EQ(updater.install_update().kind, InstallResult::Kind::Restarting);
}

}  // namespace
}  // namespace ondaro::update
