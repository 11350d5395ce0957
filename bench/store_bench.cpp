// Cost of one settings read and one write, in memory and on the SQLite save file. The game reads and writes
// from the frame loop, so the file write is the figure to watch.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// p50, p99 and the worst of writes timed one by one, and how many took over 2 ms (a dropped frame's worth).
void reportTail(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.counters["over_2ms"] =
        static_cast<double>(micros.end() - std::upper_bound(micros.begin(), micros.end(), 2000.0));
    state.counters["writes"] = static_cast<double>(micros.size());
    state.SetItemsProcessed(static_cast<int64_t>(micros.size()));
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

// Each write timed on its own: the mean of a batch hides a write that stalls a frame (a checkpoint of the
// log, say), so the counters give the tail. The size of the log file is sampled as it goes, to show it stays
// bounded. The argument is how many writes come back to back before a pause of one frame (20 ms, untimed):
// the game writes a few keys in a frame, never 512 (/512); /0 never pauses, which no part of the game does,
// and shows the last resort, the writer folding the log in itself at its limit.
void BM_SqliteStoreSetInt_EachTimed(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    TempDir dir{"busgame-store-bench"};
    const fs::path file = dir.path() / "settings.db";
    auto store = engine::SqliteStore::open(file);
    fill(*store);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    uintmax_t largestLog = 0;
    int32_t value = 0;
    const int64_t burst = state.range(0);
    for (auto _ : state) {
        const auto begin = Clock::now();
        const bool saved = store->setInt("coin_collect", ++value);
        const auto end = Clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        if (!saved) state.SkipWithError("a write failed");
        if ((value & 511) == 0) {
            state.PauseTiming();
            std::error_code ec;
            largestLog = std::max(largestLog, fs::file_size(file.string() + "-wal", ec));
            if (burst > 0 && value % burst == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state.ResumeTiming();
        }
    }
    reportTail(state, micros);
    state.counters["wal_max_kib"] = static_cast<double>(largestLog) / 1024.0;
}

// The peers: SQLite alone, WAL with synchronous=NORMAL and the same upsert, with SQLite's automatic
// checkpoint on the writer (what the store did before) or with no checkpoint at all (its log grows without
// bound; its tail is what the disk and the machine cost on their own).
void rawSqliteEachTimed(benchmark::State& state, bool autoCheckpoint) {
    using Clock = std::chrono::steady_clock;
    TempDir dir{"busgame-store-bench"};
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() / "raw.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
    if (!autoCheckpoint) sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO settings(key, value) VALUES('coin_collect', ?1) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, &upsert, nullptr);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    const int64_t burst = state.range(0);
    int32_t value = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        sqlite3_bind_int(upsert, 1, ++value);
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        const auto end = Clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        if (rc != SQLITE_DONE) state.SkipWithError("a write failed");
        if (burst > 0 && value % burst == 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state.ResumeTiming();
        }
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    reportTail(state, micros);
}

void BM_RawSqliteAutoCheckpoint_EachTimed(benchmark::State& state) {
    rawSqliteEachTimed(state, true);
}

void BM_RawSqliteNoCheckpoint_EachTimed(benchmark::State& state) {
    rawSqliteEachTimed(state, false);
}

// Medians over repetitions: single runs of a disk write are noisy.
BENCHMARK(BM_MemoryStoreGetInt)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoryStoreSetInt)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteStoreGetInt)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteStoreSetInt)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
// One run of a fixed 100,000 writes: the tail is the figure, so nothing is averaged away.
BENCHMARK(BM_SqliteStoreSetInt_EachTimed)
    ->Arg(512)
    ->Arg(0)
    ->Iterations(100'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSqliteAutoCheckpoint_EachTimed)->Arg(512)->Iterations(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSqliteNoCheckpoint_EachTimed)->Arg(512)->Iterations(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
