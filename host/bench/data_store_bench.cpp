// Save and load of realistic documents: each task carries the members a
// finished task has and a typical history of events. Beside each save, the
// floor: writing and syncing the same number of bytes, and nothing else.
//   cmake --build build --target data_store_bench && build/host/data_store_bench
#include <benchmark/benchmark.h>

#include <map>

#include "data/data_store.h"
#include "data/document_text.h"
#include "data/file_io.h"
#include "data/stored_document.h"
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

// A whole document given as a value (the host's own saves, "save_data").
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

// A whole document sent by the page as text: read a task at a time, then written.
void BM_SaveText(benchmark::State& state) {
  ondaro::testing::TempFolder root;
  ondaro::data::DataStore store(env_for(root.path()));
  const std::string text = make_document(static_cast<int>(state.range(0))).dump();
  store.save(json::parse(text));
  for (auto _ : state) {
    auto staged = store.stage_text(text);
    if (std::holds_alternative<ondaro::data::ReadProblem>(staged)) state.SkipWithError("refused");
    if (auto error = store.write_staged()) state.SkipWithError(error->c_str());
  }
}

// Only the reading of such a text (the "parse and check" stage).
void BM_ReadText(benchmark::State& state) {
  const std::string text = make_document(static_cast<int>(state.range(0))).dump();
  for (auto _ : state) benchmark::DoNotOptimize(ondaro::data::StoredDocument::read(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// What the page sends for one changed task: the rest is kept.
void BM_SaveChanges(benchmark::State& state) {
  ondaro::testing::TempFolder root;
  ondaro::data::DataStore store(env_for(root.path()));
  const std::size_t tasks = static_cast<std::size_t>(state.range(0));
  store.save(make_document(static_cast<int>(tasks)));
  auto loaded = store.load_kept();
  std::uint64_t base = loaded.generation;
  int round = 0;
  for (auto _ : state) {
    json changed = make_task(static_cast<int>(tasks / 2));
    changed["title"] = "changed " + std::to_string(++round);
    const json changes = {{"base", base},
                          {"count", tasks},
                          {"tasks", json::array({{{"from", 0u}, {"count", tasks / 2}}, {{"task", changed}},
                                                 {{"from", tasks / 2 + 1}, {"count", tasks - tasks / 2 - 1}}})},
                          {"members", {{"version", 1}, {"activeTaskId", nullptr}, {"categories", json::array()}}}};
    auto staged = store.stage_changes(base, changes);
    if (!std::holds_alternative<ondaro::data::Staged>(staged)) state.SkipWithError("not taken");
    else base = std::get<ondaro::data::Staged>(staged).generation;
    if (auto error = store.write_staged()) state.SkipWithError(error->c_str());
  }
}

// The physical floor: the same number of bytes written and synced once.
void BM_WriteAndSyncFloor(benchmark::State& state) {
  ondaro::testing::TempFolder root;
  const std::string text = ondaro::data::to_document_text(make_document(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    if (auto error = ondaro::data::write_file_durably(root.path() / "floor", text)) state.SkipWithError(error->c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Load(benchmark::State& state) {
  ondaro::testing::TempFolder root;
  ondaro::data::DataStore store(env_for(root.path()));
  store.save(make_document(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(store.load());
}

// The start's read: the file read and checked a task at a time, kept for
// changes, and handed on as compact text (a fresh store each time, as at start).
void BM_LoadAtStart(benchmark::State& state) {
  ondaro::testing::TempFolder root;
  ondaro::data::DataStore(env_for(root.path())).save(make_document(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    ondaro::data::DataStore store(env_for(root.path()));
    benchmark::DoNotOptimize(store.load_kept());
  }
}

}  // namespace

BENCHMARK(BM_Save)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveText)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveChanges)->Arg(1000)->Arg(10000)->Arg(55000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndSyncFloor)->Arg(10000)->Arg(55000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAtStart)->Arg(10000)->Arg(55000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
