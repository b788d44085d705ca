#include "bridge/worker_threads.h"

#include <thread>
#include <utility>

namespace ondaro::bridge {

void WorkerThreads::run(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  try {
    std::thread([this, task = std::move(task)]() mutable {
      {
        auto done = std::move(task);  // released before the count drops
        done();
      }
      finished();
    }).detach();
  } catch (...) {
    finished();
    throw;
  }
}

void WorkerThreads::finished() {
  std::lock_guard lock(mutex_);
  --running_;
  // Notified under the lock: a waiter cannot return, and destroy this, before
  // the notification is done.
  idle_.notify_all();
}

void WorkerThreads::wait_all() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

std::size_t WorkerThreads::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace ondaro::bridge
