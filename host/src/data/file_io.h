#pragma once
// The few file operations the data store needs, each returning the
// operating system's error text instead of throwing. Only regular files are
// read, and writes never go through a link, so a FIFO, a device or a link
// left in a file's place can neither stall the program nor redirect a save.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ondaro::data {

using FileError = std::string;

// A whole file's bytes, or why there are none.
struct FileReading {
  std::optional<std::string> bytes;
  FileError error;  // when there are no bytes
};

// Reads `path` when it is a regular file (also through a link); anything
// else (a directory, a FIFO, a device, a socket) is refused without waiting on
// it, with a text such as "not a regular file (a FIFO)".
FileReading read_regular_file(const std::filesystem::path& path);

// Whole file as bytes; nullopt when it cannot be opened or read, or is not
// a regular file.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Creates `path` afresh with permissions `mode`, writes `bytes`, flushes them
// to stable storage and closes it. Whatever was at `path` is unlinked first
// (a link is removed, never followed). Returns the error text on failure.
std::optional<FileError> write_file_durably(const std::filesystem::path& path, const std::string& bytes,
                                            unsigned mode = 0600);

// Renames `from` over `to` in one step, then flushes the folder so the
// rename itself survives a power cut. Returns the error text on failure.
std::optional<FileError> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes a text a piece at a time: calls `put` with each piece in order.
using TextWriter = std::function<void(const std::function<void(std::string_view)>& put)>;

// Like write_file_durably, with the text given in pieces, so that a large
// text need never be put together in memory first.
std::optional<FileError> write_file_durably(const std::filesystem::path& path, const TextWriter& text,
                                            unsigned mode = 0600);

// Which file a name stands for, and in what state: a file replaced or
// changed since shows a different stamp.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_s = 0, modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stamp_file(const std::filesystem::path& path);

// Gives the file at `from` the second name `to` (a hard link), replacing
// whatever was at `to`. Fails where the file system has no such links.
std::optional<FileError> link_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The same operations behind an interface, so that tests can make any step
// of a save fail or stop half way.
class FileOperations {
 public:
  virtual ~FileOperations() = default;
  virtual std::optional<std::string> read(const std::filesystem::path& path) const = 0;
  virtual std::optional<FileError> write_durably(const std::filesystem::path& path, const std::string& bytes) const = 0;
  virtual std::optional<FileError> replace(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
  // By default the text is put together and written as above.
  virtual std::optional<FileError> write_durably_from(const std::filesystem::path& path, const TextWriter& text) const;
  virtual std::optional<FileError> link(const std::filesystem::path& from, const std::filesystem::path& to) const {
    return link_file(from, to);
  }
  virtual std::optional<FileStamp> stamp(const std::filesystem::path& path) const { return stamp_file(path); }
};

// The functions above.
const FileOperations& system_file_operations();

}  // namespace ondaro::data
