// Save and load of realistic documents: each task carries the members a
// finished task has and a typical history of events.
#include <benchmark/benchmark.h>

#include <map>

#include "data/data_store.h"
#include "../tests/temp_folder.h"

using nlohmann::json;

namespace {

json make_task(int i) {
  const long long t0 = 1'765'000'000'000LL + i * 3'600'000LL;
  json events = json::array();
  events.push_back({{"type", "created"}, {"timestamp", t0}, {"meta", {{"delayMinutes", 25}}}});
  events.push_back({{"type", "warning_5m"}, {"timestamp", t0 + 1'200'000}});
  events.push_back({{"type", "prompt_shown"}, {"timestamp", t0 + 1'500'000}});
  events.push_back({{"type", "started"}, {"timestamp", t0 + 1'520'000}, {"meta", {{"acceptedEarly", false}, {"tryFiveMin", false}}}});
  events.push_back({{"type", "paused"}, {"timestamp", t0 + 2'000'000}});
  events.push_back({{"type", "resumed"}, {"timestamp", t0 + 2'100'000}});
  events.push_back({{"type", "keep_going"}, {"timestamp", t0 + 2'400'000}, {"meta", {{"keepGoingCount", 1}}}});
  events.push_back({{"type", "completed"}, {"timestamp", t0 + 3'000'000},
                    {"meta", {{"activeWorkMs", 1'380'000}, {"postponeCount", 0}, {"keepGoingCount", 1}}}});
  return {{"id", "3f1c2a9e-7b44-4c1d-9a0e-" + std::to_string(100000000000 + i)},
          {"title", "Write the quarterly report — section " + std::to_string(i)},
          {"categoryId", "b0e4d3c2-1a2b-4c5d-8e9f-000000000001"},
          {"firstStep", "Open the draft"},
          {"status", "completed"},
          {"initialDelayMinutes", 25},
          {"createdAt", t0},
          {"countdownStartedAt", t0},
          {"scheduledStartAt", t0 + 1'500'000},
          {"fiveMinWarningSent", true},
          {"acceptedAt", t0 + 1'520'000},
          {"acceptedEarly", false},
          {"postponeCount", 0},
          {"keepGoingCount", 1},
          {"activeWorkMs", 1'380'000},
          {"lastResumedAt", nullptr},
          {"completedAt", t0 + 3'000'000},
          {"brainDump", json::array({"call the bank", "buy stamps"})},
          {"events", events}};
}

json make_document(int tasks) {
  json doc = {{"version", 1}, {"activeTaskId", nullptr}, {"categories", json::array()}, {"tasks", json::array()}};
  for (int i = 0; i < tasks; ++i) doc["tasks"].push_back(make_task(i));
  return doc;
}

ondaro::data::EnvLookup env_for(const std::filesystem::path& root) {
  return [root](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "APPDATA") return root.string();
    return std::nullopt;
  };
}

void BM_Save(benchmark::State& state) {
  ondaro::testing::TempFolder root;
  ondaro::data::DataStore store(env_for(root.path()));
  const json doc = make_document(static_cast<int>(state.range(0)));
  store.save(doc);
  for (auto _ : state) {
    auto error = store.save(doc);
    if (error) state.SkipWithError(error->c_str());
  }
}

void BM_Load(benchmark::State& state) {
  ondaro::testing::TempFolder root;
  ondaro::data::DataStore store(env_for(root.path()));
  store.save(make_document(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(store.load());
}

}  // namespace

BENCHMARK(BM_Save)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
