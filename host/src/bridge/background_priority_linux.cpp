#include "bridge/background_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ondaro::bridge {

bool lower_this_threads_priority() {
  // On Linux a thread's nice value is its own, set through its thread id.
  constexpr int kBackgroundNice = 10;
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, thread, kBackgroundNice) == 0;
}

}  // namespace ondaro::bridge
