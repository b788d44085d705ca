#include "update/self_replacing_installer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ondaro::update {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadPiece = 64 * 1024;

std::string system_text(int error) { return std::strerror(error); }

// Writes all of `data` to `fd`; the errno value when it cannot.
int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

fs::path folder_of(const fs::path& executable) {
  auto folder = executable.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// ".ondaro.update-": the prefix of the files a download is written to.
std::string temp_prefix(const fs::path& executable) {
  std::string name = ".";
  name += executable.filename().string();
  name += ".update-";
  return (folder_of(executable) / name).string();
}

// Gives the unnamed file `fd` a fresh name beside the program; the errno
// value when it cannot.
int name_unnamed(int fd, const fs::path& executable, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    name = temp_prefix(executable) + suffix;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The download's file. Unnamed while it is written where the file system
// allows it, so that a download cut short by the program's end leaves
// nothing behind; otherwise a hidden name of its own, removed on failure.
class StagedFile : public StagedRelease {
 public:
  StagedFile(int fd, fs::path executable, mode_t mode, std::string name)
      : fd_(fd), executable_(std::move(executable)), mode_(mode), name_(std::move(name)) {}
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() override {
    if (!placed_ && !name_.empty()) ::unlink(name_.c_str());
    ::close(fd_);
  }

  std::optional<std::string> append(std::string_view piece) override {
    if (int error = write_all(fd_, piece)) return write_failure(error);
    size_ += piece.size();
    return std::nullopt;
  }

  std::uint64_t size() const override { return size_; }

  std::optional<std::string> read_pieces(const Take& take) override {
    std::vector<char> buffer(kReadPiece);
    for (std::uint64_t offset = 0; offset < size_;) {
      const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return read_failure(system_text(errno));
      if (n == 0) return read_failure("it is shorter than what was written");
      take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      offset += static_cast<std::uint64_t>(n);
    }
    return std::nullopt;
  }

  std::optional<std::string> read_whole(const Take& take) override {
    if (size_ == 0) {
      take({});
      return std::nullopt;
    }
    // Mapped, not copied: the pages are the file's own and are let go again.
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (mapped == MAP_FAILED) return read_failure(system_text(errno));
    take(std::string_view(static_cast<const char*>(mapped), size_));
    ::munmap(mapped, size_);
    return std::nullopt;
  }

  std::optional<std::string> put_in_place() override {
    int error = ::fchmod(fd_, mode_) != 0 ? errno : 0;
    if (error == 0 && ::fsync(fd_) != 0) error = errno;
    if (error == 0 && name_.empty()) {
      error = name_unnamed(fd_, executable_, name_);
      if (error != 0) name_.clear();
    }
    if (error != 0) return write_failure(error);
    if (::rename(name_.c_str(), executable_.c_str()) != 0)
      return "cannot put the update in place of " + executable_.string() + ": " + system_text(errno);
    placed_ = true;
    // Make the rename itself durable; a failure here changes nothing installed.
    const int dir = ::open(folder_of(executable_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return std::nullopt;
  }

 private:
  std::string write_failure(int error) const {
    return "cannot write the update beside " + executable_.string() + ": " + system_text(error);
  }
  static std::string read_failure(const std::string& why) { return "cannot read the downloaded update back: " + why; }

  int fd_;
  fs::path executable_;
  mode_t mode_;
  std::string name_;  // empty while the file has no name
  std::uint64_t size_ = 0;
  bool placed_ = false;
};

}  // namespace

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

bool in_package_managers_tree(const std::filesystem::path& executable) {
  const std::string path = executable.lexically_normal().string();
  for (const char* tree : {"/usr/", "/snap/", "/nix/store/"})
    if (path.rfind(tree, 0) == 0) return true;
  return false;
}

std::optional<InstallRefusal> SelfReplacingInstaller::refusal() {
  using Kind = InstallRefusal::Kind;
  if (executable_.empty()) return InstallRefusal{Kind::Other, "cannot find the running program's file"};
  // The package manager would not know of a replaced file and would
  // overwrite it again; its own updates are the way.
  if (in_package_managers_tree(executable_))
    return InstallRefusal{
        Kind::PackageManaged,
        "Ondaro was installed by the system's package manager; update it through the package manager"};
  // A folder this user may not write (another user's, or on a read-only
  // file system) cannot take the new file.
  const fs::path folder = folder_of(executable_);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    const bool read_only = error == EACCES || error == EPERM || error == EROFS;
    return InstallRefusal{read_only ? Kind::ReadOnly : Kind::Other,
                          "cannot replace " + executable_.string() + ": its folder " + folder.string() +
                              " cannot be written (" + system_text(error) + ")"};
  }
  return std::nullopt;
}

UpdateInstaller::Staging SelfReplacingInstaller::stage() {
  struct stat current {};
  if (::stat(executable_.c_str(), &current) != 0)
    return {nullptr, "cannot read " + executable_.string() + ": " + system_text(errno)};
  const mode_t mode = (current.st_mode & 0777) | S_IRWXU;

  // Beside the running file, so the rename stays on one file system, and
  // readable only by this user until it is verified and put in place.
  const fs::path folder = folder_of(executable_);
  int fd = unnamed_files_ ? ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
  std::string name;
  if (fd < 0) {
    // A file system without unnamed files: a new file of a fresh name,
    // created exclusively, never one left behind nor whatever a link of
    // that name points to.
    name = temp_prefix(executable_) + "XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {nullptr, "cannot write the update beside " + executable_.string() + ": " + system_text(errno)};
  }
  return {std::make_unique<StagedFile>(fd, executable_, mode, std::move(name)), {}};
}

}  // namespace ondaro::update
