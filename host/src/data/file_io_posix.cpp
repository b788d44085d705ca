#include "data/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondaro::data {

namespace {

FileError os_error(int code) { return std::strerror(code); }

// Retries writes cut short by signals or partial writes.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::optional<FileError> write_file_durably(const std::filesystem::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return os_error(errno);
  if (!write_all(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    return os_error(code);
  }
  if (::close(fd) != 0) return os_error(errno);
  return std::nullopt;
}

std::optional<FileError> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return os_error(errno);
  // The new name is on disk only once its folder is flushed; a failure here
  // leaves a completed rename, so it is not reported.
  const int dir = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

namespace {

class SystemFileOperations final : public FileOperations {
 public:
  std::optional<std::string> read(const std::filesystem::path& path) const override { return read_file(path); }
  std::optional<FileError> write_durably(const std::filesystem::path& path, const std::string& bytes) const override {
    return write_file_durably(path, bytes);
  }
  std::optional<FileError> replace(const std::filesystem::path& from, const std::filesystem::path& to) const override {
    return replace_file(from, to);
  }
};

}  // namespace

const FileOperations& system_file_operations() {
  static const SystemFileOperations operations;
  return operations;
}

}  // namespace ondaro::data
