// A headless session writing settings again and again is killed with SIGKILL at random moments. After
// each kill the save file must open cleanly (never moved aside as corrupt) and hold every write the
// session's trace reported before it died.
//
// The session is `busgame script FILE --store PATH`, whose trace goes out a line at a time, so a store line
// the test reads was written after its setInt returned, and nothing reported still sits in a buffer when
// the SIGKILL lands. A store line with "ok":false reports a write that failed; it is not counted as saved.
//
// BUSGAME_KILL_COUNT (default 10) sets the number of kills, BUSGAME_KILL_SEED the random seed (printed, so
// a failing run can be repeated), BUSGAME_KILL_CHILD another program to kill in its place.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/debug.h"
#include "platform/engine/sqlite_store.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kWritesPerRun = 3'000;  // a sanitized child is several times slower; the kills stay as many
#else
constexpr int kWritesPerRun = 8'000;
#endif
constexpr int kKeys = 16;

long envLong(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// Run r writes kill.k0 .. kill.k15 round robin; every value is higher than any earlier one of its key, in
// this run or an earlier one, so an old value left in the file shows as a lost write. The game runs a frame
// every few writes, so its own writes (first menu start and so on) land in between.
std::string scriptFor(int run) {
    std::string s;
    for (int i = 0; i < kWritesPerRun; ++i) {
        s += "set kill.k" + std::to_string(i % kKeys) + " " + std::to_string(run * 1'000'000 + i) + "\n";
        if (i % 8 == 7) s += "frames 1\n";
    }
    return s;
}

struct Session {
    std::vector<std::pair<std::string, int32_t>> writes;  // the store lines read, in order
    bool killed = false;                                  // false: the child ended before the kill
    int exitStatus = 0;
    double seconds = 0.0;
};

// Runs the child on the script and store; kills it after `killAfter` seconds (never when negative). Reads
// its stdout all along and to the end, so every line the child wrote before it died is counted.
Session runChild(const std::string& child, const fs::path& script, const fs::path& store, double killAfter) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const auto begin = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(child.c_str(), child.c_str(), "script", script.c_str(), "--store", store.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);

    Session s;
    std::string pending;
    auto take = [&](const char* data, ssize_t n) {
        pending.append(data, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            auto line = nlohmann::json::parse(pending.begin() + static_cast<std::ptrdiff_t>(start),
                                              pending.begin() + static_cast<std::ptrdiff_t>(nl), nullptr, false);
            // A write that did not reach the save says so ("ok":false): only saved writes are owed.
            if (!line.is_discarded() && line.value("kind", "") == "store" && line.value("ok", true))
                s.writes.emplace_back(line.at("key").get<std::string>(), line.at("value").get<int32_t>());
        }
        pending.erase(0, start);  // a line cut off by the kill was never reported
    };
    char buf[1 << 16];
    bool sent = false;
    for (;;) {
        int timeout = -1;
        if (killAfter >= 0 && !sent) {
            double left = killAfter - std::chrono::duration<double>(Clock::now() - begin).count();
            if (left <= 0) {
                kill(pid, SIGKILL);
                sent = true;
            } else {
                timeout = static_cast<int>(left * 1000) + 1;
            }
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, timeout) == 0) continue;
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        take(buf, n);
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    s.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    s.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    s.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return s;
}

[[nodiscard]] bool movedAside(const fs::path& store) {
    const std::string prefix = store.filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(store.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(KillTest, EveryReportedWriteSurvivesSigkill) {
    const int kills = static_cast<int>(envLong("BUSGAME_KILL_COUNT", 10));
    const auto seed = static_cast<uint64_t>(envLong("BUSGAME_KILL_SEED", static_cast<long>(std::random_device{}())));
    const char* childEnv = std::getenv("BUSGAME_KILL_CHILD");
    const std::string child = childEnv && *childEnv ? childEnv : BUSGAME_BIN;
    std::printf("kill test: %d kills, seed %llu, child %s\n", kills, static_cast<unsigned long long>(seed),
                child.c_str());

    TempDir dir{"busgame-kill"};
    const fs::path store = dir.path() / "settings.db";
    const fs::path script = dir.path() / "writes.txt";
    std::mt19937_64 rng(seed);

    // What the file must hold: the last reported value of every key, over all runs so far.
    std::map<std::string, int32_t> expected;
    auto record = [&](const Session& s) {
        for (const auto& [k, v] : s.writes) expected[k] = v;
    };
    auto writeScript = [&](int run) { std::ofstream(script) << scriptFor(run); };

    // A first run to the end: how long a session takes, and that a clean exit keeps every value exactly.
    writeScript(0);
    Session full = runChild(child, script, store, -1);
    ASSERT_EQ(full.exitStatus, 0) << "the child did not finish cleanly";
    ASSERT_GE(full.writes.size(), static_cast<size_t>(kWritesPerRun));
    record(full);
    {
        auto s = engine::SqliteStore::open(store);
        for (const auto& [k, v] : expected) EXPECT_EQ(s->getInt(k), v) << k;
    }

    std::uniform_real_distribution<double> moment(0.0, full.seconds);
    long checked = 0, lost = 0, inFlight = 0, done = 0;
    for (int run = 1; done < kills && run <= 4 * kills; ++run) {
        writeScript(run);
        Session s = runChild(child, script, store, moment(rng));
        ASSERT_TRUE(s.killed || s.exitStatus == 0) << "the child failed on its own, exit " << s.exitStatus;
        record(s);
        checked += static_cast<long>(s.writes.size());

        int errors = 0;
        engine::ScopedLogSink sink([&](engine::LogLevel level, std::string_view) { errors += level == engine::LogLevel::Error; });
        auto opened = engine::SqliteStore::open(store);
        EXPECT_EQ(errors, 0) << "run " << run << ": the store logged an error on opening";
        EXPECT_FALSE(movedAside(store)) << "run " << run << ": the store was moved aside as unreadable";

        // At most one write can be committed without its line: the one the kill interrupted.
        int ahead = 0;
        for (auto& [k, v] : expected) {
            const bool has = opened->hasKey(k);
            const int32_t now = opened->getInt(k);
            if (!has || now < v || (now != v && k.rfind("kill.", 0) != 0)) {
                ++lost;
                ADD_FAILURE() << "run " << run << ": " << k << " reported " << v
                              << (has ? " but holds " + std::to_string(now) : " but is missing");
            } else if (now > v) {
                ++ahead;
                v = now;
            }
        }
        EXPECT_LE(ahead, 1) << "run " << run << ": more writes on disk than the trace reported";
        inFlight += ahead;
        if (s.killed) ++done;
    }
    std::printf("kills %ld, writes checked %ld, lost %ld (committed but unreported at the kill: %ld)\n", done,
                checked, lost, inFlight);
    EXPECT_EQ(done, kills) << "too many sessions ended before their kill";
    EXPECT_EQ(lost, 0);
}

}  // namespace
