#include "update/process_restart.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace ondaro::update {
namespace {

using std::chrono::milliseconds;

// "Z" for a zombie, "S" sleeping, …; "" when the process is gone.
std::string state_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto end = text.rfind(')');
  return end == std::string::npos || end + 2 >= text.size() ? "" : text.substr(end + 2, 1);
}

// Runs `body` in a child process of its own (so that its children are the
// only ones), answering its exit status.
template <typename Fn>
int in_child(Fn body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

pid_t start(void (*body)()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  return pid;
}

// What the web view's helpers do at a restart: some have ended already and
// wait to be collected, some end when asked, one ignores being asked.
TEST(EndChildProcesses, LeavesNoChildAndNoZombie) {
  const int status = in_child([] {
    const pid_t ended = start([] {});
    const pid_t asked = start([] { ::pause(); });
    const pid_t stubborn = start([] {
      ::signal(SIGTERM, SIG_IGN);
      for (;;) ::pause();
    });
    // The first one has ended but is not collected: a zombie.
    while (state_of(ended) != "Z") ::usleep(1000);
    if (child_processes().size() != 3) return 1;
    const int forced = end_child_processes(milliseconds(200));
    if (forced != 2) return 2;
    if (!child_processes().empty()) return 3;
    for (pid_t pid : {ended, asked, stubborn})
      if (!state_of(pid).empty()) return 4;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(EndChildProcesses, ChildrenThatEndInTheGraceAreNotSignalled) {
  const int status = in_child([] {
    start([] { ::usleep(50 * 1000); });
    start([] { ::usleep(100 * 1000); });
    const int forced = end_child_processes(milliseconds(5000));
    return forced == 0 && child_processes().empty() ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(EndChildProcesses, NoChildrenIsNothingToDo) {
  EXPECT_EQ(in_child([] { return end_child_processes(milliseconds(10)); }), 0);
}

}  // namespace
}  // namespace ondaro::update
