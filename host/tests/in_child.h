#pragma once
// Runs one step in a child process that must answer within a deadline, so a
// step that would block forever (opening a FIFO, say) fails its test instead
// of hanging the whole suite. Its effects on files are visible afterwards as
// usual; an exception it throws is answered as "<threw: what>".
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace ondaro::testing {

// Generous: the steps run take milliseconds, even on a busy machine.
inline constexpr std::chrono::seconds kStepDeadline{30};

// The text `fn` answered, or nullopt when it did not answer in time.
template <typename Fn>
std::optional<std::string> answer_within(Fn&& fn, std::chrono::milliseconds deadline = kStepDeadline) {
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child < 0) return "<no child process>";
  if (child == 0) {
    ::close(fds[0]);
    std::string answer;
    try {
      answer = fn();
    } catch (const std::exception& error) {
      answer = std::string("<threw: ") + error.what() + ">";
    } catch (...) {
      answer = "<threw>";
    }
    for (std::size_t sent = 0; sent < answer.size();) {
      const ssize_t n = ::write(fds[1], answer.data() + sent, answer.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string answer;
  bool finished = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fds[0], POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      finished = n == 0;  // the child closed its end: it has answered
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (!finished) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!finished) return std::nullopt;
  if (!WIFEXITED(status)) return "<child ended by signal " + std::to_string(WTERMSIG(status)) + ">";
  return answer;
}

}  // namespace ondaro::testing
