#include "data/data_store.h"

#include <cstdlib>

#include "app_config.h"
#include "data/document_text.h"
#include "data/json_reading.h"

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
  auto staged = stage_value(data);
  if (auto* refusal = std::get_if<std::string>(&staged)) return *refusal;
  return write_staged();
}

std::optional<std::string> DataStore::save_with_settings(const json& data) const {
  if (auto problem = document_problem(data)) return "data is not a usable document: " + *problem;
  auto document = StoredDocument::from_value(data);
  if (auto* error = std::get_if<std::string>(&document)) return *error;
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  refresh_stored(f);
  auto& kept = *kept_;
  stage(std::move(std::get<StoredDocument>(document)));
  kept.stored_settings = kept.document->settings();  // the host's own write: its settings are the stored ones
  return write_kept(f);
}

std::optional<std::string> DataStore::replace_settings(const json& settings) const {
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  auto& kept = *kept_;
  // The kept document is the stored one while the main file is as the store
  // left it; otherwise what a load returns now is read, unless the kept one
  // holds changes still to be written (they are written with the settings).
  if (!kept.document || (!kept.staged && (!kept.stored_known || io_->stamp(f.main) != kept.main_stamp)))
    (void)read_stored(f);
  kept.document->set_settings(settings);
  kept.stored_settings = settings;
  kept.staged = true;
  return write_kept(f);
}

LoadedDocument DataStore::load_kept() const {
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  auto& kept = *kept_;
  // Changes taken in but not yet written (a write under way, or one that
  // failed) are what the page meant: they are handed out, and never dropped
  // for what the file still holds.
  if (kept.document && (kept.staged || (kept.stored_known && kept.main_usable &&
                                        io_->stamp(f.main) == kept.main_stamp))) {
    std::string text = kept.document->text();
    compact_json_text(text);
    return {std::move(text), kept.generation, kept.document->settings()};
  }
  std::string text = read_stored(f);
  return {std::move(text), kept.generation, kept.document->settings()};
}

std::string DataStore::read_stored(const DataFiles& f) const {
  auto& kept = *kept_;
  const auto main_stamp = io_->stamp(f.main);
  for (const auto& candidate : {f.main, f.backup}) {
    auto text = io_->read(candidate);
    if (!text || !is_valid_utf8(*text)) continue;
    auto read = StoredDocument::read(*text);
    auto* document = std::get_if<StoredDocument>(&read);
    if (!document) continue;
    kept.stored_settings = document->settings();
    stage(std::move(*document));
    kept.staged = false;
    kept.stored_known = true;
    kept.main_stamp = main_stamp;
    kept.main_usable = candidate == f.main;
    kept.any_usable = true;
    // The page gets the file's own text, read as the store read it, without
    // the indentation.
    if (auto repaired = replace_lone_surrogate_escapes(*text)) *text = std::move(*repaired);
    compact_json_text(*text);
    return std::move(*text);
  }
  stage(std::get<StoredDocument>(StoredDocument::from_value(default_document())));
  kept.staged = false;
  kept.stored_known = true;
  kept.main_stamp = main_stamp;
  kept.main_usable = false;
  kept.any_usable = false;
  kept.stored_settings.reset();
  return default_document().dump();
}

Staged DataStore::stage(StoredDocument document) const {
  auto& kept = *kept_;
  kept.document = std::move(document);
  kept.generation += 1;
  kept.staged = true;
  return Staged{kept.generation};
}

std::variant<Staged, std::string> DataStore::stage_value(const json& data) const {
  if (auto problem = document_problem(data)) return "data is not a usable document: " + *problem;
  auto document = StoredDocument::from_value(data);
  if (auto* error = std::get_if<std::string>(&document)) return *error;
  std::lock_guard lock(*files_mutex_);
  return stage(std::move(std::get<StoredDocument>(document)));
}

std::variant<Staged, ReadProblem> DataStore::stage_text(std::string_view text) const {
  // Read before taking the lock: a load or a settings change need not wait.
  auto read = StoredDocument::read(text);
  if (auto* problem = std::get_if<ReadProblem>(&read)) {
    if (problem->kind == ReadProblem::kUnusable) problem->text = "data is not a usable document: " + problem->text;
    return std::move(*problem);
  }
  std::lock_guard lock(*files_mutex_);
  return stage(std::move(std::get<StoredDocument>(read)));
}

std::variant<Staged, OutOfStep, std::string> DataStore::stage_changes(std::uint64_t base, const json& changes) const {
  std::lock_guard lock(*files_mutex_);
  auto& kept = *kept_;
  if (!kept.document || base != kept.generation) return OutOfStep{};
  if (auto error = kept.document->apply_changes(changes)) return *error;
  kept.generation += 1;
  kept.staged = true;
  return Staged{kept.generation};
}

std::optional<std::string> DataStore::write_staged() const {
  std::lock_guard lock(*files_mutex_);
  if (!kept_->staged) return std::nullopt;
  return write_kept(files());
}

void DataStore::refresh_stored(const DataFiles& f) const {
  auto& kept = *kept_;
  const auto now = io_->stamp(f.main);
  if (kept.stored_known && now == kept.main_stamp) return;
  // Changed since (or never looked at): only the stored settings and
  // whether main is usable matter here.
  auto main = read_usable(*io_, f.main, parse_document_outline);
  std::optional<StoredFile> backup;
  if (!main) backup = read_usable(*io_, f.backup, parse_document_outline);
  const json* stored = main ? &main->document : backup ? &backup->document : nullptr;
  kept.stored_settings.reset();
  if (stored) {
    if (auto settings = stored->find("settings"); settings != stored->end()) kept.stored_settings = *settings;
  }
  kept.main_usable = main.has_value();
  kept.any_usable = stored != nullptr;
  kept.main_stamp = now;
  kept.stored_known = true;
}

bool DataStore::stored_document_is_damaged() const {
  std::lock_guard lock(*files_mutex_);
  const DataFiles f = files();
  refresh_stored(f);
  return kept_->main_stamp.has_value() && !kept_->any_usable;
}

std::optional<std::string> DataStore::write_kept(const DataFiles& f) const {
  auto& kept = *kept_;
  refresh_stored(f);
  // The stored settings belong to the host: a document from the page never
  // changes them.
  if (kept.stored_settings) kept.document->set_settings(kept.stored_settings);
  // Only a usable main file becomes the backup, so a damaged main never
  // replaces the good version the backup still holds. The backup too takes
  // its place in one rename, so that a crash at any point leaves main or
  // backup whole: a second name for the main file where the file system
  // allows one (nothing to copy), else a copy. A failed backup is not worth
  // failing the save for.
  if (kept.main_usable) {
    bool ready = !io_->link(f.main, f.backup_temp);
    if (!ready) {
      if (auto text = io_->read(f.main)) ready = !io_->write_durably(f.backup_temp, *text);
    }
    if (ready) (void)io_->replace(f.backup_temp, f.backup);
  }
  const StoredDocument& document = *kept.document;
  if (auto error = io_->write_durably_from(f.temp, [&document](const auto& put) { document.write(put); }))
    return error;
  if (auto error = io_->replace(f.temp, f.main)) return error;
  kept.staged = false;
  kept.main_stamp = io_->stamp(f.main);
  kept.main_usable = true;
  kept.any_usable = true;
  kept.stored_known = true;
  kept.stored_settings = document.settings();
  return std::nullopt;
}

std::string DataStore::path() const { return to_utf8_lossy(files().main.string()); }

}  // namespace ondaro::data
