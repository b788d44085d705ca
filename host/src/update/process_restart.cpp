/*
 * Prepares for this process to be replaced by a new program. It reads its own arguments, finds the
 * child processes each thread lists in /proc/self/task, and collects them: first it waits, then
 * sends SIGTERM, then SIGKILL. Finally it calls execv.
 */
#include "update/process_restart.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace ondaro::update {

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // /proc/self/cmdline ends each argument with a NUL, so "a\0\0b\0" gives "a", "" and "b"; an
  // unreadable file gives none.
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    auto end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

namespace {

// Whether `pid` has been collected, by this call or by another thread (GLib
// collects the processes it started for the web view itself).
bool collected(pid_t pid, bool wait) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  // ECHILD also counts as collected: the process has already been collected elsewhere, or it is
  // not a child of this one.
  return result == pid || (result < 0 && errno == ECHILD);
}

// Waits up to `grace` for the processes in `pids` to end; keeps those that
// have not.
void wait_for(std::vector<pid_t>& pids, std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (true) {
    // A non-blocking poll every 10 ms. With zero grace there is exactly one poll.
    std::erase_if(pids, [](pid_t pid) { return collected(pid, false); });
    if (pids.empty() || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::vector<pid_t> child_processes() {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream in(task.path() / "children");
    for (pid_t pid; in >> pid;)
      if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
  }
  return pids;
}

int end_child_processes(std::chrono::milliseconds grace) {
  auto pids = child_processes();
  wait_for(pids, grace);
  // Counted after the first wait: only the processes still running are signalled.
  const int forced = static_cast<int>(pids.size());
  for (pid_t pid : pids) ::kill(pid, SIGTERM);
  wait_for(pids, grace);
  for (pid_t pid : pids) {
    ::kill(pid, SIGKILL);
    // A blocking wait after SIGKILL, so the process is collected before returning.
    collected(pid, true);
  }
  return forced;
}

std::string start_in_place(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // With no arguments, the executable's path stands as argv[0]. execv needs the list ended by a
  // null pointer.
  if (argv.empty()) argv.push_back(const_cast<char*>(executable.c_str()));
  argv.push_back(nullptr);
  ::execv(executable.c_str(), argv.data());
  // Reached only when execv fails, while errno still holds its error.
  return std::strerror(errno);
}

}  // namespace ondaro::update
