#include "data/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondaro::data {

namespace {

FileError os_error(int code) { return std::strerror(code); }

FileError not_regular(mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "of an unknown kind";
  return std::string("not a regular file (") + kind + ")";
}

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

FileReading read_regular_file(const std::filesystem::path& path) {
  // Looked at before opening: opening a FIFO waits for a writer, and opening
  // a device may act on it.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {std::nullopt, os_error(errno)};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, not_regular(info.st_mode)};
  // Non-blocking all the same, and checked again once open, in case the
  // file was swapped in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, os_error(errno)};
  std::optional<FileError> refusal;
  if (::fstat(fd, &info) != 0) {
    refusal = os_error(errno);
  } else if (!S_ISREG(info.st_mode)) {
    refusal = not_regular(info.st_mode);
  }
  if (refusal) {
    ::close(fd);
    return {std::nullopt, *refusal};
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return {std::nullopt, os_error(code)};
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return {std::move(bytes), {}};
}

std::optional<std::string> read_file(const std::filesystem::path& path) { return read_regular_file(path).bytes; }

std::optional<FileError> write_file_durably(const std::filesystem::path& path, const std::string& bytes,
                                            unsigned mode) {
  // A file left at this name, perhaps a link to somewhere else or a FIFO, is
  // removed rather than opened; the new one is created exclusively and
  // without following links, so it is always a new regular file.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd < 0) return os_error(errno);
  // The mode exactly, whatever the process's umask.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || !write_all(fd, bytes.data(), bytes.size()) ||
      ::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    return os_error(code);
  }
  if (::close(fd) != 0) return os_error(errno);
  return std::nullopt;
}

std::optional<FileError> write_file_durably(const std::filesystem::path& path, const TextWriter& text,
                                            unsigned mode) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd < 0) return os_error(errno);
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    const int code = errno;
    ::close(fd);
    return os_error(code);
  }
  // Gathered into writes of about a megabyte: few system calls, little memory.
  constexpr std::size_t kBuffer = 1 << 20;
  std::string buffer;
  buffer.reserve(kBuffer);
  int failed = 0;
  const auto flush = [&] {
    if (!failed && !buffer.empty() && !write_all(fd, buffer.data(), buffer.size())) failed = errno ? errno : EIO;
    buffer.clear();
  };
  text([&](std::string_view piece) {
    if (failed) return;
    if (buffer.size() + piece.size() > kBuffer) flush();
    if (piece.size() >= kBuffer) {
      if (!write_all(fd, piece.data(), piece.size())) failed = errno ? errno : EIO;
      return;
    }
    buffer.append(piece);
  });
  flush();
  if (failed || ::fsync(fd) != 0) {
    const int code = failed ? failed : errno;
    ::close(fd);
    return os_error(code);
  }
  if (::close(fd) != 0) return os_error(errno);
  return std::nullopt;
}

std::optional<FileStamp> stamp_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

std::optional<FileError> link_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Only a regular file gets a second name, never a link left in its place.
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return os_error(errno);
  if (!S_ISREG(info.st_mode)) return not_regular(info.st_mode);
  if (::unlink(to.c_str()) != 0 && errno != ENOENT) return os_error(errno);
  if (::link(from.c_str(), to.c_str()) != 0) return os_error(errno);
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

std::optional<FileError> FileOperations::write_durably_from(const std::filesystem::path& path,
                                                           const TextWriter& text) const {
  std::string bytes;
  text([&bytes](std::string_view piece) { bytes.append(piece); });
  return write_durably(path, bytes);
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
  std::optional<FileError> write_durably_from(const std::filesystem::path& path, const TextWriter& text) const override {
    return write_file_durably(path, text);
  }
};

}  // namespace

const FileOperations& system_file_operations() {
  static const SystemFileOperations operations;
  return operations;
}

}  // namespace ondaro::data
