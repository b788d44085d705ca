#pragma once
// The few file operations the data store needs, each returning the
// operating system's error text instead of throwing.
#include <filesystem>
#include <optional>
#include <string>

namespace ondaro::data {

using FileError = std::string;

// Whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Creates or empties `path`, writes `bytes`, flushes them to stable storage
// and closes it. Returns the error text on failure.
std::optional<FileError> write_file_durably(const std::filesystem::path& path, const std::string& bytes);

// Renames `from` over `to` in one step, then flushes the folder so the
// rename itself survives a power cut. Returns the error text on failure.
std::optional<FileError> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The same operations behind an interface, so that tests can make any step
// of a save fail or stop half way.
class FileOperations {
 public:
  virtual ~FileOperations() = default;
  virtual std::optional<std::string> read(const std::filesystem::path& path) const = 0;
  virtual std::optional<FileError> write_durably(const std::filesystem::path& path, const std::string& bytes) const = 0;
  virtual std::optional<FileError> replace(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
};

// The functions above.
const FileOperations& system_file_operations();

}  // namespace ondaro::data
