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

}  // namespace ondaro::data
