#include "update/updater.h"

#include <nlohmann/json.hpp>

#include "update/minisign.h"

namespace ondaro::update {
namespace {

bool starts_with_https(const std::string& url) { return url.rfind("https://", 0) == 0; }

bool configured(const UpdateConfig& config) { return !config.endpoint.empty() && !config.public_key.empty(); }

}  // namespace

std::string UpdateCheckResult::to_json() const {
  nlohmann::ordered_json out;
  out["available"] = available;
  out["currentVersion"] = current_version;
  if (version) out["version"] = *version;
  if (notes) out["notes"] = *notes;
  if (error) out["error"] = *error;
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ManifestReading Updater::check() {
  if (!configured(config_)) return {kNotConfigured, std::nullopt};
  if (!starts_with_https(config_.endpoint)) return {"the update endpoint is not an https address", std::nullopt};
  auto running = parse_version(config_.current_version);
  if (!running) return {"the running version is not a semantic version", std::nullopt};

  auto response = http_.get({config_.endpoint, "application/json", config_.max_manifest_bytes});
  if (response.error) return {"could not fetch the update manifest: " + *response.error, std::nullopt};
  return read_manifest(response.body, *running, config_.platform_key);
}

UpdateCheckResult Updater::check_for_update() {
  UpdateCheckResult result;
  result.current_version = config_.current_version;
  auto reading = check();
  if (reading.error) {
    result.error = std::move(reading.error);
  } else if (reading.newer) {
    result.available = true;
    result.version = reading.newer->version;
    result.notes = reading.newer->notes;
  }
  return result;
}

InstallResult Updater::install_update() {
  // Answered before the guard below: a build without updates never has one
  // in progress, however many calls overlap.
  if (!configured(config_)) return {InstallResult::Kind::Failed, kNotConfigured};
  // One install at a time: a second would race the first for the same file.
  if (installing_.exchange(true)) return {InstallResult::Kind::Failed, kAlreadyInstalling};
  InstallResult result{InstallResult::Kind::Failed, {}};
  auto reading = check();
  if (reading.error) {
    result.error = std::move(*reading.error);
  } else if (!reading.newer) {
    result.kind = InstallResult::Kind::NothingToInstall;
  } else {
    result = install(*reading.newer);
  }
  // After a successful install the program is restarting: no further one.
  if (result.kind != InstallResult::Kind::Restarting) installing_ = false;
  return result;
}

InstallResult Updater::install(const Release& release) {
  auto fail = [](std::string text) { return InstallResult{InstallResult::Kind::Failed, std::move(text)}; };
  if (auto refusal = installer_.refusal()) return fail(*refusal);
  auto key = parse_public_key(config_.public_key);
  if (!key.key) return fail(key.error);

  auto download = http_.get({release.url, "application/octet-stream", config_.max_release_bytes});
  if (download.error) return fail("could not download the update: " + *download.error);
  if (auto why = verify_signature(*key.key, release.signature, download.body))
    return fail("the update was not installed: " + *why);
  if (auto error = installer_.install(download.body)) return fail(*error);
  installer_.restart();
  return {InstallResult::Kind::Restarting, {}};
}

}  // namespace ondaro::update
