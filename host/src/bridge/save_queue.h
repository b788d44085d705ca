#pragma once
// Writes the page's documents one after another on a thread of its own, so
// that neither reading a large message nor writing a large file holds up the
// window. Saves that queue up while one is being written are taken together:
// only the latest usable document among them is written (the file ends as if
// each had been written in turn) and each of them is answered with the
// outcome of that write. A document that cannot be saved is refused on its
// own and never written.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace ondaro::bridge {

class SaveQueue {
 public:
  using Outcome = std::optional<std::string>;  // the failure text, or none
  // What a queued request turns out to be once read on the writer thread.
  struct Refused {
    std::string text;
  };
  struct NotASave {};  // answered elsewhere; `done` is not called
  using Prepared = std::variant<nlohmann::json, Refused, NotASave>;

  struct Request {
    std::function<Prepared()> prepare;   // runs on the writer thread, in queue order
    std::function<void(Outcome)> done;   // runs on the writer thread
  };

  // `problem` says why a document cannot be saved; `write` writes one.
  SaveQueue(std::function<Outcome(const nlohmann::json&)> problem, std::function<Outcome(nlohmann::json)> write);
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;
  // Writes what is still queued, then stops: the last change reaches the disk.
  ~SaveQueue();

  void submit(Request request);

  // Returns once everything submitted so far has been written and answered.
  void wait_idle();

 private:
  void run();
  void process(std::deque<Request> batch);

  std::function<Outcome(const nlohmann::json&)> problem_;
  std::function<Outcome(nlohmann::json)> write_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Request> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything above exists
};

}  // namespace ondaro::bridge
