#pragma once
// The files the user picked in the file dialog, by a token the page gets in
// their place: the page names what to do with a file the user chose, never
// a path of its own, so it can neither write nor read anywhere else. Each
// token serves once, for the purpose it was chosen for. Tokens are taken
// on worker threads while the dialog adds them on the main loop.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_chooser.h"

namespace ondaro::bridge {

class ChosenFiles {
 public:
  std::string remember(FilePurpose purpose, std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    const std::string token = "file-" + std::to_string(++count_);
    files_[token] = {purpose, std::move(path)};
    return token;
  }

  // The file chosen under `token` for `purpose`, once; nothing otherwise.
  std::optional<std::filesystem::path> take(const std::string& token, FilePurpose purpose) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(token);
    if (it == files_.end() || it->second.first != purpose) return std::nullopt;
    auto path = std::move(it->second.second);
    files_.erase(it);
    return path;
  }

 private:
  std::mutex mutex_;
  std::uint64_t count_ = 0;
  std::map<std::string, std::pair<FilePurpose, std::filesystem::path>> files_;
};

}  // namespace ondaro::bridge
