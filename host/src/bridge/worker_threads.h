#pragma once
// Runs the commands that wait on the network, each on a thread of its own,
// and keeps count of them so that the objects they use are not destroyed
// under them: waiting for them is the last thing their owner does.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace ondaro::bridge {

class WorkerThreads {
 public:
  WorkerThreads() = default;
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads() { wait_all(); }

  // Starts `task` on a new thread; throws std::system_error (and runs
  // nothing) when no thread can be started.
  void run(std::function<void()> task);

  // Returns once every task started so far has finished.
  void wait_all();

  std::size_t running() const;

 private:
  void finished();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace ondaro::bridge
