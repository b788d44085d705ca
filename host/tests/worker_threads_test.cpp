#include "bridge/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

namespace ondaro::bridge {
namespace {

// Each task reports that it started, then holds until released, and marks
// itself done; the owner must not get past waiting while one still holds.
struct HeldTasks {
  explicit HeldTasks(int count) : started(count), done(count) {
    for (auto& flag : done) flag = false;
  }
  std::vector<std::promise<void>> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::atomic<bool>> done;
};

TEST(WorkerThreads, WaitingReturnsOnlyAfterEveryTaskFinished) {
  HeldTasks tasks(3);
  WorkerThreads workers;
  for (int i = 0; i < 3; ++i) {
    workers.run([&tasks, i] {
      tasks.started[i].set_value();
      tasks.released.wait();
      tasks.done[i] = true;
    });
  }
  for (auto& started : tasks.started) started.get_future().wait();
  EXPECT_EQ(workers.running(), 3u);

  tasks.release.set_value();
  workers.wait_all();

  for (const auto& flag : tasks.done) EXPECT_TRUE(flag);
  EXPECT_EQ(workers.running(), 0u);
}

TEST(WorkerThreads, DestroyingTheOwnerWaitsForARunningTask) {
  HeldTasks tasks(1);
  auto workers = std::make_unique<WorkerThreads>();
  workers->run([&tasks] {
    tasks.started[0].set_value();
    tasks.released.wait();
    tasks.done[0] = true;
  });
  tasks.started[0].get_future().wait();

  tasks.release.set_value();
  workers.reset();

  EXPECT_TRUE(tasks.done[0]);
}

}  // namespace
}  // namespace ondaro::bridge
