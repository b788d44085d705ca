#pragma once
// The user's document on disk: one main file, one backup of the version
// before the latest save, and a temporary file for each while saving.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include <cstdint>
#include <variant>

#include "data/file_io.h"
#include "data/stored_document.h"

namespace ondaro::data {

inline constexpr std::string_view kMainFileName = "ondaro-data.json";
inline constexpr std::string_view kBackupFileName = "ondaro-data.backup.json";
inline constexpr std::string_view kTempFileName = "ondaro-data.json.tmp";
inline constexpr std::string_view kBackupTempFileName = "ondaro-data.backup.json.tmp";

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

struct DataFiles {
  std::filesystem::path folder, main, backup, temp, backup_temp;
};

// APPDATA/Ondaro, else the per-user data folder for the application id
// (XDG_DATA_HOME, default ~/.local/share), else ".".
std::filesystem::path resolve_data_folder(const EnvLookup& env);

// What a load gives the page: the document as compact JSON text, and the
// number of the host's kept document it matches (see stage_changes).
struct LoadedDocument {
  std::string text;
  std::uint64_t generation = 0;
  std::optional<nlohmann::json> settings;  // the document's "settings" member
};

// A change taken into the kept document, to be written by write_staged.
struct Staged {
  std::uint64_t generation;  // the kept document's number after the change
};
// A list of changes made against another document than the one kept: the
// page is to send its whole document.
struct OutOfStep {};

class DataStore {
 public:
  explicit DataStore(EnvLookup env = process_environment(),
                     const FileOperations& file_operations = system_file_operations());

  // The main file's document, else the backup's, else the default document.
  // Never writes.
  nlohmann::json load() const;

  // Loads as above and keeps the document, so that changes can be made to
  // it; when the kept document is what the main file holds, it is not read
  // again, and changes taken in but not yet written are part of what it
  // gives. Never writes.
  LoadedDocument load_kept() const;

  // Each takes a new version of the document into the kept one, in memory,
  // with the stored "settings" kept in place of the incoming one; nothing is
  // written until write_staged. A document that is not usable, or text that
  // is not one, is refused with the reason.
  std::variant<Staged, std::string> stage_value(const nlohmann::json& data) const;
  std::variant<Staged, ReadProblem> stage_text(std::string_view text) const;
  // Changes (StoredDocument::apply_changes) made against the kept document
  // numbered `base`.
  std::variant<Staged, OutOfStep, std::string> stage_changes(std::uint64_t base, const nlohmann::json& changes) const;
  // Writes the kept document when it holds changes the main file does not.
  std::optional<std::string> write_staged() const;

  // Writes `data` as the new document. The stored "settings" member belongs
  // to the host and is kept in place of the incoming one. A value that is not
  // a usable document is refused with a text saying why and no file is
  // touched, since the next load would pass over it. Returns the operating
  // system's error text when a write fails.
  std::optional<std::string> save(nlohmann::json data) const;

  // Saves exactly `data`, settings included: for the host's own writes.
  std::optional<std::string> save_with_settings(const nlohmann::json& data) const;

  // Gives the stored document (what a load returns) these settings. Reads and
  // writes under one lock, so a page save cannot land between the two and be
  // overwritten by the older tasks read here.
  std::optional<std::string> replace_settings(const nlohmann::json& settings) const;

  // The main file is there, but neither it nor the backup holds a usable
  // document (known without reading them while the main file is as the
  // store left it).
  bool stored_document_is_damaged() const;

  // Full path of the main file as UTF-8 text (the folder is created).
  std::string path() const;

 private:
  DataFiles files() const;  // resolves the folder afresh and creates it

  // The document as last loaded or saved, and what is known of the files.
  struct Kept {
    std::optional<StoredDocument> document;
    std::uint64_t generation = 0;
    bool staged = false;  // changes not yet in the main file
    // The main file as the store last read or wrote it; while its stamp is
    // unchanged, the store knows it without reading it again.
    std::optional<FileStamp> main_stamp;
    bool main_usable = false;
    bool any_usable = false;  // main or backup
    bool stored_known = false;  // the four above hold
    std::optional<nlohmann::json> stored_settings;
  };
  // With the lock held: brings what is known of the stored files up to date,
  // reading them only when the main file changed since.
  void refresh_stored(const DataFiles& f) const;
  std::optional<std::string> write_kept(const DataFiles& f) const;
  Staged stage(StoredDocument document) const;
  // Reads main, else backup, else the default document into the kept
  // document; returns it as compact JSON text.
  std::string read_stored(const DataFiles& f) const;

  EnvLookup env_;
  const FileOperations* io_;
  // Saves run on a writer thread while the host may read or write its
  // settings on the main loop: one file operation at a time, since they
  // share the temporary files.
  std::shared_ptr<std::mutex> files_mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

}  // namespace ondaro::data
