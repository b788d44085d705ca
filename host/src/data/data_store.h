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

#include "data/file_io.h"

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

class DataStore {
 public:
  explicit DataStore(EnvLookup env = process_environment(),
                     const FileOperations& file_operations = system_file_operations());

  // The main file's document, else the backup's, else the default document.
  // Never writes.
  nlohmann::json load() const;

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

  // Full path of the main file as UTF-8 text (the folder is created).
  std::string path() const;

 private:
  DataFiles files() const;  // resolves the folder afresh and creates it

  EnvLookup env_;
  const FileOperations* io_;
  // Saves run on a writer thread while the host may read or write its
  // settings on the main loop: one file operation at a time, since they
  // share the temporary files.
  std::shared_ptr<std::mutex> files_mutex_ = std::make_shared<std::mutex>();
};

}  // namespace ondaro::data
