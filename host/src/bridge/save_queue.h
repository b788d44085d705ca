#pragma once
// Takes the page's saves one after another on a thread of its own, so that
// neither reading a large message nor writing a large file holds up the
// window. Each save is first taken into the data store's kept document (in
// memory, in the order sent); saves that queue up while one is being written
// are then written together, once: the file ends as if each had been written
// in turn, and each of them is answered with the outcome of that write. A
// save that cannot be taken is answered on its own and never written.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace ondaro::bridge {

class SaveQueue {
 public:
  using Outcome = std::optional<std::string>;  // the failure text, or none
  // One save's answer: its result as JSON text, or the failure text.
  struct Reply {
    bool ok = false;
    std::string text;
    bool operator==(const Reply&) const = default;
  };
  // What a queued request turns out to be once taken on the writer thread.
  struct Staged {
    std::string result;  // answered once written
  };
  struct Answered {  // answered at once, writing nothing
    Reply reply;
  };
  struct NotASave {};  // answered elsewhere; `done` is not called
  using Prepared = std::variant<Staged, Answered, NotASave>;

  struct Request {
    std::function<Prepared()> prepare;  // runs on the writer thread, in queue order
    std::function<void(Reply)> done;    // runs on the writer thread
  };

  // `write` writes what the requests staged.
  explicit SaveQueue(std::function<Outcome()> write);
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

  std::function<Outcome()> write_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Request> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything above exists
};

}  // namespace ondaro::bridge
