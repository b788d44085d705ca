#include "data/data_store.h"

#include <cstdlib>

#include "app_config.h"
#include "data/document_text.h"

namespace ondaro::data {

namespace fs = std::filesystem;
using nlohmann::json;

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

fs::path resolve_data_folder(const EnvLookup& env) {
  if (auto appdata = env("APPDATA")) return fs::path(*appdata) / config::kProductName;
  // XDG base directories: an empty or relative XDG_DATA_HOME is to be ignored.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / config::kAppId;
  }
  if (auto home = env("HOME"); home && !home->empty()) {
    return fs::path(*home) / ".local" / "share" / config::kAppId;
  }
  return fs::path(".");
}

namespace {

struct StoredFile {
  std::string text;
  json document;
};

using Parser = std::optional<json> (*)(std::string_view);

// The file's text and document when it holds a usable document.
std::optional<StoredFile> read_usable(const FileOperations& io, const fs::path& path,
                                      Parser parse = parse_document_text) {
  auto text = io.read(path);
  if (!text) return std::nullopt;
  auto value = parse(*text);
  if (!value || !is_usable_document(*value)) return std::nullopt;
  return StoredFile{std::move(*text), std::move(*value)};
}

std::optional<std::string> write_document(const FileOperations& io, const DataFiles& f, const json& data,
                                          const std::optional<StoredFile>& main) {
  std::string text;
  try {
    text = to_document_text(data);
  } catch (const json::exception& e) {
    return std::string(e.what());
  }
  // Only a usable main file becomes the backup, so a damaged main never
  // replaces the good version the backup still holds. The backup too goes
  // through a temporary file, so that a crash at any point leaves main or
  // backup whole. A failed copy is not worth failing the save for.
  if (main && !io.write_durably(f.backup_temp, main->text)) (void)io.replace(f.backup_temp, f.backup);
  if (auto error = io.write_durably(f.temp, text)) return error;
  return io.replace(f.temp, f.main);
}

}  // namespace

DataStore::DataStore(EnvLookup env, const FileOperations& file_operations)
    : env_(std::move(env)), io_(&file_operations) {}

DataFiles DataStore::files() const {
  DataFiles f;
  f.folder = resolve_data_folder(env_);
  std::error_code ignored;  // a missing folder shows up as a failed read or write
  fs::create_directories(f.folder, ignored);
  f.main = f.folder / kMainFileName;
  f.backup = f.folder / kBackupFileName;
  f.temp = f.folder / kTempFileName;
  f.backup_temp = f.folder / kBackupTempFileName;
  return f;
}

json DataStore::load() const {
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  for (const auto& candidate : {f.main, f.backup}) {
    if (auto stored = read_usable(*io_, candidate)) return std::move(stored->document);
  }
  return default_document();
}

std::optional<std::string> DataStore::save(json data) const {
  if (auto problem = document_problem(data)) return "data is not a usable document: " + *problem;
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  // Saving only needs the stored settings and whether main is usable.
  auto main = read_usable(*io_, f.main, parse_document_outline);
  // The stored document is what a load would return right now.
  std::optional<StoredFile> backup;
  if (!main) backup = read_usable(*io_, f.backup, parse_document_outline);
  const json* stored = main ? &main->document : backup ? &backup->document : nullptr;
  if (stored) {
    if (auto settings = stored->find("settings"); settings != stored->end()) data["settings"] = *settings;
  }
  return write_document(*io_, f, data, main);
}

std::optional<std::string> DataStore::save_with_settings(const json& data) const {
  if (auto problem = document_problem(data)) return "data is not a usable document: " + *problem;
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  return write_document(*io_, f, data, read_usable(*io_, f.main, parse_document_outline));
}

std::optional<std::string> DataStore::replace_settings(const json& settings) const {
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  auto main = read_usable(*io_, f.main);
  std::optional<StoredFile> backup;
  if (!main) backup = read_usable(*io_, f.backup);
  json document = main ? main->document : backup ? backup->document : default_document();
  document["settings"] = settings;
  return write_document(*io_, f, document, main);
}

std::string DataStore::path() const { return to_utf8_lossy(files().main.string()); }

}  // namespace ondaro::data
