/*
 * Tests a preloader that starts one read of the stored document when it is built, answers the
 * first take_or with that read and answers every later take_or by calling the reader passed to it.
 * The ready callback receives the same read, settings included. HeldRead keeps that start read
 * blocked on a condition variable, so the tests can observe a load that has to wait for it. A
 * start read that throws still yields a document: the default one, with generation 0.
 */
#include "data/document_preload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "data/document_text.h"

namespace ondaro::data {
namespace {

using nlohmann::json;

// A read that waits until the test lets it finish.
struct HeldRead {
  std::mutex mutex;
  std::condition_variable cv;
  bool released = false;
  std::atomic<int> reads{0};

  LoadedDocument operator()() {
    reads += 1;
    std::unique_lock lock(mutex);
    // Waiting with a predicate covers spurious wakeups and the case where release() ran before the
    // wait began.
    cv.wait(lock, [this] { return released; });
    return {R"({"tasks":[{"id":"stored"}],"version":1})", 7, json{{"globalShortcut", "Alt+K"}}};
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    cv.notify_all();
  }
};

TEST(DocumentPreload, TheFirstLoadTakesTheStartReadAndLaterLoadsReadAfresh) {
  HeldRead held;
  std::atomic<int> ready{0};
  LoadedDocument told;
  DocumentPreload preload([&held] { return held(); }, [&](const LoadedDocument& document) {
    told = document;
    ready += 1;
  });
  // The start read is still held, so the ready callback cannot have run yet.
  EXPECT_EQ(ready, 0);
  held.release();
  int fresh_reads = 0;
  const auto again = [&fresh_reads] {
    fresh_reads += 1;
    return LoadedDocument{R"({"tasks":[],"version":1})", 8, std::nullopt};
  };
  // The first take waits for the held read and returns it, so `again` is never called here.
  const auto first = preload.take_or(again);
  EXPECT_EQ(first.text, R"({"tasks":[{"id":"stored"}],"version":1})");
  EXPECT_EQ(first.generation, 7u);
  EXPECT_EQ(fresh_reads, 0);
  EXPECT_EQ(told.settings, json({{"globalShortcut", "Alt+K"}}));  // the host's settings come from the same read
  // The start read is handed out only once: the second take calls `again`, and its generation 8
  // shows the fresh read was used.
  EXPECT_EQ(preload.take_or(again).generation, 8u);
  EXPECT_EQ(fresh_reads, 1);
  EXPECT_EQ(held.reads, 1);
  EXPECT_EQ(ready, 1);
}

TEST(DocumentPreload, ALoadWaitsForTheReadStillGoing) {
  HeldRead held;
  DocumentPreload preload([&held] { return held(); }, nullptr);
  std::atomic<bool> answered = false;
  std::thread load([&] {
    preload.take_or([] { return LoadedDocument{}; });
    answered = true;
  });
  // Nothing can be answered before the read ends; then the load is.
  EXPECT_FALSE(answered);
  // Releasing only after the check above means the loading thread was still blocked inside take_or
  // when it was checked.
  held.release();
  load.join();
  EXPECT_TRUE(answered);
}

TEST(DocumentPreload, AReadThatThrowsStartsFromTheDefaultDocument) {
  DocumentPreload preload([]() -> LoadedDocument { throw std::runtime_error("unreadable"); }, nullptr);
  const auto loaded = preload.take_or([] { return LoadedDocument{}; });
  // The thrown error does not reach the caller; the load gets the default document's text instead.
  EXPECT_EQ(json::parse(loaded.text), default_document());
  EXPECT_EQ(loaded.generation, 0u) << "a number no kept document has";
}

}  // namespace
}  // namespace ondaro::data
