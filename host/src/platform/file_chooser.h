#pragma once
// The desktop's own file dialog (through its file chooser portal where it
// has one), for exports and imports.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ondaro {

enum class FilePurpose { export_json, export_csv, import };

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Asks the user for a file; `chosen` runs once, on the main loop, with the
  // path, or nothing when the dialog was cancelled. `suggested_name` is the
  // name offered when saving.
  virtual void choose(FilePurpose purpose, const std::string& suggested_name,
                      std::function<void(std::optional<std::filesystem::path>)> chosen) = 0;
};

}  // namespace ondaro
