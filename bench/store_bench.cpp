// Cost of one settings read and one write, in memory and on the SQLite save file. The game reads and writes
// from the frame loop, so the file write is the figure to watch.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/memory_store.h"
#include "platform/engine/sqlite_store.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

namespace fs = std::filesystem;

// The size of a real save: every key the game keeps.
void fill(engine::SettingsStore& store) {
    for (const char* key :
         {"levelNumber", "CurrentPlayer", "LevelPlayed", "coin_collect", "Reward", "Sound", "Player1",
          "Player2", "Player3", "Player4", "btns", "tilt", "steering", "firstTime"})
        store.setInt(key, 1);
}

void readLoop(benchmark::State& state, engine::SettingsStore& store) {
    fill(store);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("coin_collect"));
}

void writeLoop(benchmark::State& state, engine::SettingsStore& store) {
    fill(store);
    int32_t value = 0;
    for (auto _ : state)
        store.setInt("coin_collect", ++value);  // a new value each time, so every write commits
}

void BM_MemoryStoreGetInt(benchmark::State& state) {
    engine::MemoryStore store;
    readLoop(state, store);
}

void BM_MemoryStoreSetInt(benchmark::State& state) {
    engine::MemoryStore store;
    writeLoop(state, store);
}

void BM_SqliteStoreGetInt(benchmark::State& state) {
    TempDir dir{"busgame-store-bench"};
    auto store = engine::SqliteStore::open(dir.path() / "settings.db");
    readLoop(state, *store);
}

void BM_SqliteStoreSetInt(benchmark::State& state) {
    TempDir dir{"busgame-store-bench"};
    auto store = engine::SqliteStore::open(dir.path() / "settings.db");
    writeLoop(state, *store);
}

// Medians over repetitions: single runs of a disk write are noisy.
BENCHMARK(BM_MemoryStoreGetInt)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoryStoreSetInt)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteStoreGetInt)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteStoreSetInt)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
