#include "bridge/save_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace ondaro::bridge {
namespace {

using nlohmann::json;
using Outcome = SaveQueue::Outcome;

// Records what was written and each request's answer; the first write can be
// held so that later requests queue up behind it.
struct Recorder {
  std::mutex mutex;
  std::vector<json> written;
  std::vector<std::pair<int, Outcome>> answers;
  std::optional<std::string> write_failure;
  std::promise<void> first_write_started;
  std::promise<void> release_first;
  std::shared_future<void> released = release_first.get_future().share();
  bool hold_first = false;
  int writes = 0;

  Outcome write(json document) {
    bool hold = false;
    {
      std::lock_guard lock(mutex);
      written.push_back(std::move(document));
      hold = hold_first && ++writes == 1;
    }
    if (hold) {
      first_write_started.set_value();
      released.wait();
    }
    std::lock_guard lock(mutex);
    return write_failure;
  }

  SaveQueue::Request request(int id, SaveQueue::Prepared prepared) {
    return {[prepared]() { return prepared; },
            [this, id](Outcome outcome) {
              std::lock_guard lock(mutex);
              answers.emplace_back(id, std::move(outcome));
            }};
  }

  Outcome answer_of(int id) {
    std::lock_guard lock(mutex);
    for (auto& [answered, outcome] : answers) {
      if (answered == id) return outcome;
    }
    ADD_FAILURE() << "request " << id << " was not answered";
    return std::string("unanswered");
  }
};

Outcome no_problem_unless_marked(const json& document) {
  if (document.contains("bad")) return std::string("not usable");
  return std::nullopt;
}

json doc(int n) { return json{{"n", n}}; }

std::unique_ptr<SaveQueue> queue_for(Recorder& recorder) {
  return std::make_unique<SaveQueue>(no_problem_unless_marked,
                                     [&recorder](json document) { return recorder.write(std::move(document)); });
}

// A queue whose first save (request 1) is being written and held there, so
// that the saves submitted next wait in the queue.
std::unique_ptr<SaveQueue> queue_writing_the_first(Recorder& recorder) {
  recorder.hold_first = true;
  auto queue = queue_for(recorder);
  queue->submit(recorder.request(1, doc(1)));
  recorder.first_write_started.get_future().wait();
  return queue;
}

TEST(SaveQueue, WritesEachSaveInTurnAndAnswersWithItsOutcome) {
  Recorder recorder;
  auto queue = queue_for(recorder);
  queue->submit(recorder.request(1, doc(1)));
  queue->wait_idle();
  queue->submit(recorder.request(2, doc(2)));
  queue->wait_idle();
  EXPECT_EQ(recorder.written, (std::vector<json>{doc(1), doc(2)}));
  EXPECT_EQ(recorder.answer_of(1), std::nullopt);
  EXPECT_EQ(recorder.answer_of(2), std::nullopt);
}

TEST(SaveQueue, SavesQueuedBehindAWriteAreTakenTogetherAndTheLatestUsableOneWins) {
  struct Case {
    const char* name;
    std::vector<SaveQueue::Prepared> queued;  // behind the held first save
    json last_written;
    std::vector<bool> refused;  // per queued request
  };
  const std::vector<Case> cases = {
      {"three saves", {doc(2), doc(3), doc(4)}, doc(4), {false, false, false}},
      {"latest unusable", {doc(2), doc(3), json{{"bad", true}}}, doc(3), {false, false, true}},
      {"unreadable in between", {doc(2), SaveQueue::Refused{"bad text"}, doc(3)}, doc(3), {false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    auto queue = queue_writing_the_first(recorder);
    for (std::size_t i = 0; i < c.queued.size(); ++i) queue->submit(recorder.request(static_cast<int>(i) + 2, c.queued[i]));
    recorder.release_first.set_value();
    queue->wait_idle();

    ASSERT_EQ(recorder.written.size(), 2u) << "the queued saves become one write";
    EXPECT_EQ(recorder.written.back(), c.last_written);
    for (std::size_t i = 0; i < c.queued.size(); ++i) {
      const Outcome answer = recorder.answer_of(static_cast<int>(i) + 2);
      EXPECT_EQ(answer.has_value(), c.refused[i]) << "request " << i + 2;
    }
  }
}

TEST(SaveQueue, AFailedWriteIsReportedToEverySaveItCovers) {
  Recorder recorder;
  auto queue = queue_writing_the_first(recorder);
  queue->submit(recorder.request(2, doc(2)));
  queue->submit(recorder.request(3, doc(3)));
  {
    std::lock_guard lock(recorder.mutex);
    recorder.write_failure = "No space left on device";
  }
  recorder.release_first.set_value();
  queue->wait_idle();
  EXPECT_EQ(recorder.answer_of(1), std::optional<std::string>("No space left on device"));
  EXPECT_EQ(recorder.answer_of(2), std::optional<std::string>("No space left on device"));
  EXPECT_EQ(recorder.answer_of(3), std::optional<std::string>("No space left on device"));
}

TEST(SaveQueue, RequestsThatAreNotSavesWriteNothingAndAreNotAnswered) {
  Recorder recorder;
  auto queue = queue_for(recorder);
  queue->submit(recorder.request(1, SaveQueue::NotASave{}));
  queue->wait_idle();
  EXPECT_TRUE(recorder.written.empty());
  EXPECT_TRUE(recorder.answers.empty());
}

TEST(SaveQueue, StoppingWritesWhatIsStillQueued) {
  Recorder recorder;
  auto queue = queue_writing_the_first(recorder);
  queue->submit(recorder.request(2, doc(2)));
  recorder.release_first.set_value();
  queue.reset();
  ASSERT_FALSE(recorder.written.empty());
  EXPECT_EQ(recorder.written.back(), doc(2));
  EXPECT_EQ(recorder.answer_of(2), std::nullopt);
}

TEST(SaveQueue, AThrowingPreparationIsRefusedNotLost) {
  Recorder recorder;
  auto queue = queue_for(recorder);
  queue->submit({[]() -> SaveQueue::Prepared { throw std::runtime_error("parse error"); },
                 [&recorder](Outcome outcome) {
                   std::lock_guard lock(recorder.mutex);
                   recorder.answers.emplace_back(1, std::move(outcome));
                 }});
  queue->wait_idle();
  EXPECT_EQ(recorder.answer_of(1), std::optional<std::string>("parse error"));
  EXPECT_TRUE(recorder.written.empty());
}

}  // namespace
}  // namespace ondaro::bridge
