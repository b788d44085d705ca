/*
 * Runs submitted save requests on one writer thread. submit appends under the mutex and wakes the
 * thread, which swaps out the whole queue as one batch and processes it with the mutex released,
 * so new submissions can queue meanwhile. wait_idle waits for an empty queue with busy_ cleared.
 * The destructor sets stopping_ but lets the thread finish everything still queued.
 */
#include "bridge/save_queue.h"

#include <utility>
#include <vector>

namespace ondaro::bridge {

// thread_ is declared last, so it starts only once write_, the mutex and the queue have been
// built.
SaveQueue::SaveQueue(std::function<Outcome()> write) : write_(std::move(write)), thread_([this] { run(); }) {}

SaveQueue::~SaveQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SaveQueue::submit(Request request) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(request));
  }
  wake_.notify_one();
}

void SaveQueue::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SaveQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // The queue can only be empty here when stopping_ is set, so requests still queued at shutdown
    // are processed first.
    if (queue_.empty()) return;  // stopping with nothing left to write
    std::deque<Request> batch;
    batch.swap(queue_);
    busy_ = true;
    // The lock is released while requests are prepared and written, so submit and wait_idle are
    // not held up by a long write.
    lock.unlock();
    process(std::move(batch));
    lock.lock();
    busy_ = false;
    // Idle is signalled only if nothing arrived during the batch; otherwise the next pass of the
    // loop takes the new requests first.
    if (queue_.empty()) idle_.notify_all();
  }
}

void SaveQueue::process(std::deque<Request> batch) {
  // Take every request first; one write then covers all that were staged.
  std::vector<std::pair<Request*, std::string>> covered;
  for (auto& request : batch) {
    Prepared prepared;
    try {
      prepared = request.prepare();
    } catch (const std::exception& error) {
      // A prepare that throws is answered like a refusal, carrying the exception's text.
      prepared = Answered{{false, error.what()}};
    }
    if (std::holds_alternative<NotASave>(prepared)) continue;
    if (auto* answered = std::get_if<Answered>(&prepared)) {
      request.done(std::move(answered->reply));
      continue;
    }
    covered.emplace_back(&request, std::move(std::get<Staged>(prepared).result));
  }
  // A batch with no staged save writes nothing.
  if (covered.empty()) return;
  Outcome outcome;
  try {
    outcome = write_();
  } catch (const std::exception& error) {
    outcome = std::string(error.what());
  }
  // Every staged request gets the outcome of the same single write: the failure text if it failed,
  // otherwise its own staged result.
  for (auto& [request, result] : covered) request->done(outcome ? Reply{false, *outcome} : Reply{true, std::move(result)});
}

}  // namespace ondaro::bridge
