#pragma once
// Root ignores file permissions, so a test of a read-only folder runs its
// step as "nobody" (uid 65534) in a child process when it runs as root.
// Answers the text the step returned.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ondaro::testing {

template <typename Fn>
std::string as_nobody(Fn&& fn) {
  if (::geteuid() != 0) return fn();
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string result = "<cannot drop privileges>";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) result = fn();
    (void)!::write(fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return result;
}

}  // namespace ondaro::testing
