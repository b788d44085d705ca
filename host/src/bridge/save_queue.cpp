#include "bridge/save_queue.h"

#include <utility>
#include <vector>

namespace ondaro::bridge {

SaveQueue::SaveQueue(std::function<Outcome(const nlohmann::json&)> problem,
                     std::function<Outcome(nlohmann::json)> write)
    : problem_(std::move(problem)), write_(std::move(write)), thread_([this] { run(); }) {}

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
    if (queue_.empty()) return;  // stopping with nothing left to write
    std::deque<Request> batch;
    batch.swap(queue_);
    busy_ = true;
    lock.unlock();
    process(std::move(batch));
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

void SaveQueue::process(std::deque<Request> batch) {
  // Read every request first: the latest usable document is the one to write.
  std::vector<Request*> covered;  // usable saves, answered with the write's outcome
  std::optional<nlohmann::json> latest;
  for (auto& request : batch) {
    Prepared prepared;
    try {
      prepared = request.prepare();
    } catch (const std::exception& error) {
      prepared = Refused{error.what()};
    }
    if (std::holds_alternative<NotASave>(prepared)) continue;
    if (auto* refused = std::get_if<Refused>(&prepared)) {
      request.done(std::move(refused->text));
      continue;
    }
    auto& document = std::get<nlohmann::json>(prepared);
    if (auto problem = problem_(document)) {
      request.done(std::move(problem));
      continue;
    }
    latest = std::move(document);
    covered.push_back(&request);
  }
  if (!latest) return;
  Outcome outcome;
  try {
    outcome = write_(std::move(*latest));
  } catch (const std::exception& error) {
    outcome = std::string(error.what());
  }
  for (auto* request : covered) request->done(outcome);
}

}  // namespace ondaro::bridge
