#include "update/self_replacing_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ondaro::update {
namespace {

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

}  // namespace

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

std::optional<std::string> SelfReplacingInstaller::refusal() {
  if (executable_.empty()) return "cannot find the running program's file";
  // Files under /usr belong to the package manager, which would not know of
  // a replaced one and would overwrite it again.
  const std::string path = executable_.lexically_normal().string();
  if (path.rfind("/usr/", 0) == 0)
    return "Ondaro was installed by the system's package manager; update it through the package manager";
  return std::nullopt;
}

std::optional<std::string> SelfReplacingInstaller::install(std::string_view release) {
  struct stat current {};
  if (::stat(executable_.c_str(), &current) != 0)
    return "cannot read " + executable_.string() + ": " + system_text(errno);

  // Beside the running file, so the rename stays on one file system. A new
  // file of a fresh name, created exclusively: never one left behind, nor
  // whatever a link of that name points to.
  std::string temp = (executable_.parent_path() / ("." + executable_.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return "cannot write the update beside " + executable_.string() + ": " + system_text(errno);

  auto fail = [&](const std::string& what, int error) -> std::optional<std::string> {
    ::unlink(temp.c_str());
    return what + ": " + system_text(error);
  };
  const mode_t mode = (current.st_mode & 0777) | S_IRUSR | S_IWUSR | S_IXUSR;
  int error = write_all(fd, release);
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail("cannot write the update to " + temp, error);

  if (::rename(temp.c_str(), executable_.c_str()) != 0)
    return fail("cannot put the update in place of " + executable_.string(), errno);
  // Make the rename itself durable; a failure here changes nothing installed.
  const int dir = ::open(executable_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace ondaro::update
