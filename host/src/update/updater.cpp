#include "update/updater.h"

#include <nlohmann/json.hpp>

#include "update/minisign.h"

namespace ondaro::update {
namespace {

bool starts_with_https(const std::string& url) { return url.rfind("https://", 0) == 0; }

bool configured(const UpdateConfig& config) { return !config.endpoint.empty() && !config.public_key.empty(); }

}  // namespace

const char* problem_name(CheckProblem problem) {
  switch (problem) {
    case CheckProblem::NotConfigured: return "notConfigured";
    case CheckProblem::PackageManaged: return "packageManaged";
    case CheckProblem::ReadOnly: return "readOnly";
    case CheckProblem::Offline: return "offline";
    case CheckProblem::Failed: break;
  }
  return "failed";
}

std::string UpdateCheckResult::to_json() const {
  nlohmann::ordered_json out;
  out["available"] = available;
  out["currentVersion"] = current_version;
  if (version) out["version"] = *version;
  if (notes) out["notes"] = *notes;
  if (error) out["error"] = *error;
  if (reason) out["reason"] = problem_name(*reason);
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Updater::Problem> Updater::ruled_out() {
  // Where the program lives comes first: a copy that cannot replace itself
  // is not offered what it cannot install, however the build is set up.
  if (auto refusal = installer_.refusal()) {
    auto kind = CheckProblem::Failed;
    if (refusal->kind == InstallRefusal::Kind::PackageManaged) kind = CheckProblem::PackageManaged;
    if (refusal->kind == InstallRefusal::Kind::ReadOnly) kind = CheckProblem::ReadOnly;
    return Problem{std::move(refusal->text), kind};
  }
  if (!configured(config_)) return Problem{kNotConfigured, CheckProblem::NotConfigured};
  if (!starts_with_https(config_.endpoint)) return Problem{"the update endpoint is not an https address", CheckProblem::Failed};
  if (!parse_version(config_.current_version))
    return Problem{"the running version is not a semantic version", CheckProblem::Failed};
  return std::nullopt;
}

Updater::Checked Updater::check() {
  if (auto problem = ruled_out()) return {std::move(problem), std::nullopt};
  auto response = http_.get({config_.endpoint, "application/json", config_.max_manifest_bytes});
  if (response.error)
    return {Problem{"could not fetch the update manifest: " + *response.error,
                    response.unreachable ? CheckProblem::Offline : CheckProblem::Failed},
            std::nullopt};
  auto reading = read_manifest(response.body, *parse_version(config_.current_version), config_.platform_key);
  if (reading.error) return {Problem{std::move(*reading.error), CheckProblem::Failed}, std::nullopt};
  return {std::nullopt, std::move(reading.newer)};
}

UpdateCheckResult Updater::check_for_update() {
  UpdateCheckResult result;
  result.current_version = config_.current_version;
  auto checked = check();
  if (checked.problem) {
    result.error = std::move(checked.problem->text);
    result.reason = checked.problem->kind;
  } else if (checked.newer) {
    result.available = true;
    result.version = checked.newer->version;
    result.notes = checked.newer->notes;
  }
  return result;
}

InstallResult Updater::install_update() {
  // Answered before the guard below: a copy that cannot be updated never has
  // an install in progress, however many calls overlap.
  if (auto problem = ruled_out()) return {InstallResult::Kind::Failed, std::move(problem->text)};
  // One install at a time: a second would race the first for the same file.
  if (installing_.exchange(true)) return {InstallResult::Kind::Failed, kAlreadyInstalling};
  InstallResult result{InstallResult::Kind::Failed, {}};
  auto checked = check();
  if (checked.problem) {
    result.error = std::move(checked.problem->text);
  } else if (!checked.newer) {
    result.kind = InstallResult::Kind::NothingToInstall;
  } else {
    result = install(*checked.newer);
  }
  // After a successful install the program is restarting: no further one.
  if (result.kind != InstallResult::Kind::Restarting) installing_ = false;
  return result;
}

InstallResult Updater::install(const Release& release) {
  auto fail = [](std::string text) { return InstallResult{InstallResult::Kind::Failed, std::move(text)}; };
  auto key = parse_public_key(config_.public_key);
  if (!key.key) return fail(key.error);

  // Written to disk as it arrives, never held whole in memory; whatever was
  // written is removed again unless it is put in place.
  auto staging = installer_.stage();
  if (!staging.release) return fail(staging.error);
  StagedRelease& staged = *staging.release;
  auto download = http_.fetch({release.url, "application/octet-stream", config_.max_release_bytes},
                              [&staged](std::string_view piece) { return staged.append(piece); });
  if (download.error) return fail("could not download the update: " + *download.error);

  const SignedFile written{[&staged](const SignedFile::Take& take) { return staged.read_pieces(take); },
                           [&staged](const SignedFile::Take& take) { return staged.read_whole(take); }};
  if (auto why = verify_signature(*key.key, release.signature, written))
    return fail("the update was not installed: " + *why);
  if (auto error = staged.put_in_place()) return fail(*error);
  installer_.restart();
  return {InstallResult::Kind::Restarting, {}};
}

}  // namespace ondaro::update
