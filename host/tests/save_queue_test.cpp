/*
 * Checks SaveQueue, which runs each submitted request's preparation and then, when needed, a write
 * on its own worker. A preparation yields Staged (written, then answered with its text), Answered
 * (answered with its reply and not written) or NotASave (neither written nor answered here).
 * Staged requests that pile up during a write are prepared in order and covered by one later
 * write, whose failure is reported to each of them. Destroying the queue still writes what is
 * queued, and a preparation that throws is answered with the exception's message.
 */
#include "bridge/save_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace ondaro::bridge {
namespace {

using Outcome = SaveQueue::Outcome;
using Reply = SaveQueue::Reply;

// Stands in for the data store: each request takes its name into the "kept
// document" when prepared; a write records what the kept document held. The
// first write can be held so that later requests queue up behind it.
struct Recorder {
  // Guards every field, since the queue's worker and the test thread both touch them.
  std::mutex mutex;
  std::vector<std::string> kept;                  // taken in, in order
  std::vector<std::vector<std::string>> written;  // the kept list at each write
  // Pairs of request id and reply, in the order the replies arrived.
  std::vector<std::pair<int, Reply>> answers;
  // When set, each write from then on returns it as the failure.
  std::optional<std::string> write_failure;
  // Set once the first write is inside write(), so the test knows later submissions must wait.
  std::promise<void> first_write_started;
  std::promise<void> release_first;
  // Shared so the held write can wait on the release without using up the future.
  std::shared_future<void> released = release_first.get_future().share();
  bool hold_first = false;
  int writes = 0;

  Outcome write() {
    bool hold = false;
    {
      std::lock_guard lock(mutex);
      written.push_back(kept);
      // ++writes runs only when hold_first is set, because && stops early, so only the first write
      // is held.
      hold = hold_first && ++writes == 1;
    }
    // The wait happens outside the lock, so the test can submit and set write_failure while the
    // write is held.
    if (hold) {
      first_write_started.set_value();
      released.wait();
    }
    std::lock_guard lock(mutex);
    // The failure is read after the release, so a failure set while the write was held applies to
    // that same write.
    return write_failure;
  }

  // A save that takes `name` in and is answered `name` once written.
  SaveQueue::Request staged(int id, std::string name) {
    // name is captured by value, because the lambda runs later on the queue's worker.
    return {[this, name]() -> SaveQueue::Prepared {
              std::lock_guard lock(mutex);
              kept.push_back(name);
              return SaveQueue::Staged{name};
            },
            answer_to(id)};
  }
  // For requests whose preparation result is fixed, such as Answered or NotASave.
  SaveQueue::Request prepared(int id, SaveQueue::Prepared prepared) {
    return {[prepared]() { return prepared; }, answer_to(id)};
  }
  std::function<void(Reply)> answer_to(int id) {
    return [this, id](Reply reply) {
      std::lock_guard lock(mutex);
      answers.emplace_back(id, std::move(reply));
    };
  }

  // Returns the first reply given to id; a missing answer fails the test and returns a placeholder
  // reply.
  Reply answer_of(int id) {
    std::lock_guard lock(mutex);
    for (auto& [answered, reply] : answers) {
      if (answered == id) return reply;
    }
    ADD_FAILURE() << "request " << id << " was not answered";
    return {false, "unanswered"};
  }
};

std::unique_ptr<SaveQueue> queue_for(Recorder& recorder) {
  // The queue's writer calls into recorder, so recorder must outlive the queue; each test declares
  // recorder first, so it is destroyed after the queue.
  return std::make_unique<SaveQueue>([&recorder] { return recorder.write(); });
}

// A queue whose first save (request 1) is being written and held there, so
// that the saves submitted next wait in the queue.
std::unique_ptr<SaveQueue> queue_writing_the_first(Recorder& recorder) {
  recorder.hold_first = true;
  auto queue = queue_for(recorder);
  queue->submit(recorder.staged(1, "one"));
  // Returns only once the worker is inside the first write, so every later submit queues behind
  // it.
  recorder.first_write_started.get_future().wait();
  return queue;
}

using Names = std::vector<std::string>;

TEST(SaveQueue, WritesEachSaveInTurnAndAnswersWithItsResult) {
  Recorder recorder;
  auto queue = queue_for(recorder);
  queue->submit(recorder.staged(1, "one"));
  queue->wait_idle();
  queue->submit(recorder.staged(2, "two"));
  queue->wait_idle();
  // Each write records the whole kept list, so the second write shows both names.
  EXPECT_EQ(recorder.written, (std::vector<Names>{{"one"}, {"one", "two"}}));
  EXPECT_EQ(recorder.answer_of(1), (Reply{true, "one"}));
  EXPECT_EQ(recorder.answer_of(2), (Reply{true, "two"}));
}

TEST(SaveQueue, SavesQueuedBehindAWriteAreTakenInOrderAndWrittenOnce) {
  Recorder recorder;
  auto queue = queue_writing_the_first(recorder);
  queue->submit(recorder.staged(2, "two"));
  queue->submit(recorder.prepared(3, SaveQueue::Answered{{false, "not usable"}}));
  queue->submit(recorder.prepared(4, SaveQueue::Answered{{true, "{\"whole\":true}"}}));
  queue->submit(recorder.staged(5, "five"));
  recorder.release_first.set_value();
  queue->wait_idle();

  // Requests 2 to 5 are prepared in order after the release, but only the Staged 2 and 5 add
  // names, and a single write covers them.
  EXPECT_EQ(recorder.written, (std::vector<Names>{{"one"}, {"one", "two", "five"}})) << "one write for the queued saves";
  EXPECT_EQ(recorder.answer_of(2), (Reply{true, "two"}));
  EXPECT_EQ(recorder.answer_of(3), (Reply{false, "not usable"}));
  EXPECT_EQ(recorder.answer_of(4), (Reply{true, "{\"whole\":true}"}));
  EXPECT_EQ(recorder.answer_of(5), (Reply{true, "five"}));
}

TEST(SaveQueue, AFailedWriteIsReportedToEverySaveItCovers) {
  Recorder recorder;
  auto queue = queue_writing_the_first(recorder);
  queue->submit(recorder.staged(2, "two"));
  queue->submit(recorder.staged(3, "three"));
  {
    std::lock_guard lock(recorder.mutex);
    recorder.write_failure = "No space left on device";
  }
  recorder.release_first.set_value();
  queue->wait_idle();
  // Request 1 fails as well, because its held write reads write_failure only after the release.
  for (int id : {1, 2, 3}) EXPECT_EQ(recorder.answer_of(id), (Reply{false, "No space left on device"})) << id;
}

TEST(SaveQueue, RequestsThatWriteNothingAreNotWritten) {
  Recorder recorder;
  auto queue = queue_for(recorder);
  queue->submit(recorder.prepared(1, SaveQueue::NotASave{}));
  queue->submit(recorder.prepared(2, SaveQueue::Answered{{false, "refused"}}));
  queue->wait_idle();
  EXPECT_TRUE(recorder.written.empty());
  // The NotASave request gets no answer at all, so only request 2 appears.
  ASSERT_EQ(recorder.answers.size(), 1u) << "a request answered elsewhere is not answered here";
  EXPECT_EQ(recorder.answer_of(2), (Reply{false, "refused"}));
}

TEST(SaveQueue, StoppingWritesWhatIsStillQueued) {
  Recorder recorder;
  auto queue = queue_writing_the_first(recorder);
  queue->submit(recorder.staged(2, "two"));
  recorder.release_first.set_value();
  // Destroying the queue finishes the queued save before returning, as the checks right after it
  // show.
  queue.reset();
  ASSERT_FALSE(recorder.written.empty());
  EXPECT_EQ(recorder.written.back(), (Names{"one", "two"}));
  EXPECT_EQ(recorder.answer_of(2), (Reply{true, "two"}));
}

TEST(SaveQueue, AThrowingPreparationIsRefusedNotLost) {
  Recorder recorder;
  auto queue = queue_for(recorder);
  // The preparation throws instead of returning a Prepared.
  queue->submit({[]() -> SaveQueue::Prepared { throw std::runtime_error("parse error"); }, recorder.answer_to(1)});
  queue->wait_idle();
  EXPECT_EQ(recorder.answer_of(1), (Reply{false, "parse error"}));
  EXPECT_TRUE(recorder.written.empty());
}

}  // namespace
}  // namespace ondaro::bridge
