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
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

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
// `burst` keys written once each, without a frame between, follow the writes: more than the log's room, so on
// a full disk their writes fail. Then `tail` rounds of half a second of play and a state line: the game goes
// on without writing, and its trace outgrows the pipe, so the child cannot end before the test has read most
// of it.
std::string scriptFor(int run, int burst = 0, int tail = 0) {
    std::string s;
    for (int i = 0; i < kWritesPerRun; ++i) {
        s += "set kill.k" + std::to_string(i % kKeys) + " " + std::to_string(run * 1'000'000 + i) + "\n";
        if (i % 8 == 7) s += "frames 1\n";
    }
    for (int i = 0; i < burst; ++i)
        s += "set kill.once" + std::to_string(i) + " " + std::to_string(run * 1'000'000 + i) + "\n";
    for (int i = 0; i < tail; ++i) s += "frames 30\nstate\n";
    return s;
}

struct Session {
    std::vector<std::pair<std::string, int32_t>> writes;  // the store lines of saved writes, in order
    std::vector<std::pair<std::string, int32_t>> failed;  // the store lines with "ok":false, in order
    std::vector<std::pair<std::string, int32_t>> all;     // every store line, in order
    bool killed = false;                                  // false: the child ended before the kill
    int exitStatus = 0;
    double seconds = 0.0;
};

// Called as the child runs, with the seconds since it started, the store lines and the state lines read so
// far.
using Watch = std::function<void(double seconds, size_t lines, size_t states)>;

// Runs the child on the script and store; kills it after `killAfter` seconds (never when negative). Reads
// its stdout all along and to the end, so every line the child wrote before it died is counted. `watch`,
// when given, is called every few milliseconds.
Session runChild(const std::string& child, const fs::path& script, const fs::path& store, double killAfter,
                 const Watch& watch = {}) {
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
    size_t states = 0;
    std::string pending;
    auto take = [&](const char* data, ssize_t n) {
        pending.append(data, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            auto line = nlohmann::json::parse(pending.begin() + static_cast<std::ptrdiff_t>(start),
                                              pending.begin() + static_cast<std::ptrdiff_t>(nl), nullptr, false);
            // A write that did not reach the save says so ("ok":false): only saved writes are owed.
            if (!line.is_discarded() && line.value("kind", "") == "state") ++states;
            if (line.is_discarded() || line.value("kind", "") != "store") continue;
            std::pair<std::string, int32_t> write{line.at("key").get<std::string>(),
                                                  line.at("value").get<int32_t>()};
            s.all.push_back(write);
            (line.value("ok", true) ? s.writes : s.failed).push_back(std::move(write));
        }
        pending.erase(0, start);  // a line cut off by the kill was never reported
    };
    char buf[1 << 16];
    bool sent = false;
    for (;;) {
        const double now = std::chrono::duration<double>(Clock::now() - begin).count();
        if (watch) watch(now, s.all.size(), states);
        int timeout = watch ? 5 : -1;
        if (killAfter >= 0 && !sent) {
            double left = killAfter - std::chrono::duration<double>(Clock::now() - begin).count();
            if (left <= 0) {
                kill(pid, SIGKILL);
                sent = true;
            } else {
                timeout = std::min(watch ? 5 : INT32_MAX, static_cast<int>(left * 1000) + 1);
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

// Whether the save or its log was moved aside as unreadable.
[[nodiscard]] bool movedAside(const fs::path& store) {
    for (const auto& entry : fs::directory_iterator(store.parent_path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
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

// Fills the folder's file system to the last byte with a file of its own, and empties it again.
class DiskFiller {
public:
    explicit DiskFiller(fs::path file) : file_(std::move(file)) {}
    ~DiskFiller() { empty(); }
    void fill() {
        if (full_) return;
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        static const std::string chunk(1 << 16, 'x');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        for (size_t n = 4096; n > 0; n /= 2)  // the last pages
            while (::write(fd, chunk.data(), n) > 0) {
            }
        ::close(fd);
        full_ = true;
    }
    void empty() {
        if (!full_) return;
        std::error_code ec;
        fs::remove(file_, ec);
        full_ = false;
    }
    [[nodiscard]] bool full() const { return full_; }

private:
    fs::path file_;
    bool full_ = false;
};

// The same kills with the save's disk filling and emptying at random moments. A write that finds it full
// fails ("ok":false) and is kept; the store retries it. After a kill every value reported saved must be there
// (a newer one too when it is a value that failed and then landed); after a clean exit, with space back
// before the end, every key must hold the last value the game wrote, saved at once or later.
// BUSGAME_KILL_DISK names a folder on a small file system of its own (scripts/kill_disk_full.sh mounts
// one); without it the test is skipped.
TEST(KillTest, WithTheDiskFillingAndEmptyingNoReportedWriteIsLostAndNothingIsMissingAtExit) {
    const char* diskEnv = std::getenv("BUSGAME_KILL_DISK");
    if (diskEnv == nullptr || *diskEnv == 0) GTEST_SKIP() << "BUSGAME_KILL_DISK names no small file system";
    const int runs = static_cast<int>(envLong("BUSGAME_KILL_COUNT", 10));
    const auto seed =
        static_cast<uint64_t>(envLong("BUSGAME_KILL_SEED", static_cast<long>(std::random_device{}())));
    const char* childEnv = std::getenv("BUSGAME_KILL_CHILD");
    const std::string child = childEnv && *childEnv ? childEnv : BUSGAME_BIN;
    std::printf("disk-full kill test: %d runs, seed %llu, child %s, disk %s\n", runs,
                static_cast<unsigned long long>(seed), child.c_str(), diskEnv);

    const fs::path disk = diskEnv;
    const fs::path store = disk / "settings.db";
    const fs::path script = disk.parent_path() / ("busgame-kill-disk-" + std::to_string(getpid()) + ".txt");
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store.string() + suffix);
    DiskFiller filler(disk / "filler");
    std::mt19937_64 rng(seed);
    // 1,500 keys of 4 KiB of log each (past the 4 MiB the log reaches before it is folded in), then 200 s of
    // play: the frame loop's retry, every 2 s, has time to land what waits.
    auto writeScript = [&](int run) { std::ofstream(script) << scriptFor(run, 1500, 400); };

    std::map<std::string, int32_t> expected;  // the last value reported saved
    writeScript(0);
    Session full = runChild(child, script, store, -1);
    ASSERT_EQ(full.exitStatus, 0);
    for (const auto& [k, v] : full.writes) expected[k] = v;

    std::uniform_real_distribution<double> moment(0.0, full.seconds);
    std::uniform_real_distribution<double> spell(0.002, 0.05);
    long checked = 0, failedWrites = 0, lost = 0, landedLater = 0, kills = 0, exits = 0, missing = 0;
    for (int run = 1; run <= runs; ++run) {
        writeScript(run);
        // One run in three goes to its end: the disk fills for the last quarter of its writes (as the test
        // reads them; the child is at most a pipe's worth ahead), so the last value of most keys fails, and
        // room comes back only in the play after them, for the retries.
        const bool toTheEnd = run % 3 == 0;
        const double killAt = toTheEnd ? -1 : moment(rng);
        double flipAt = spell(rng);
        const auto writes = static_cast<size_t>(kWritesPerRun);
        Watch watch = [&](double now, size_t lines, size_t states) {
            if (lines == 0)
                return;  // the save opens on a disk with room: a game refused at open proves nothing
            if (toTheEnd && lines >= writes * 3 / 4) {
                states == 0 ? filler.fill() : filler.empty();
                return;
            }
            if (now < flipAt) return;
            filler.full() ? filler.empty() : filler.fill();
            flipAt = now + spell(rng);
        };
        Session s = runChild(child, script, store, killAt, watch);
        filler.empty();
        ASSERT_TRUE(s.killed || s.exitStatus == 0)
            << "run " << run << ": the child failed, exit " << s.exitStatus;
        checked += static_cast<long>(s.all.size());
        failedWrites += static_cast<long>(s.failed.size());
        std::map<std::string, std::set<int32_t>> failedValues;
        for (const auto& [k, v] : s.failed) failedValues[k].insert(v);
        for (const auto& [k, v] : s.writes) expected[k] = v;

        int errors = 0;
        engine::ScopedLogSink sink(
            [&](engine::LogLevel level, std::string_view) { errors += level == engine::LogLevel::Error; });
        auto opened = engine::SqliteStore::open(store);
        EXPECT_EQ(errors, 0) << "run " << run << ": the store logged an error on opening";
        EXPECT_FALSE(movedAside(store)) << "run " << run << ": the save or its log was moved aside";

        // A run meant to be killed that ended first may have ended on a full disk: only its saved writes
        // count.
        if (s.killed || !toTheEnd) {
            kills += s.killed;
            int ahead = 0;
            for (auto& [k, v] : expected) {
                const bool has = opened->hasKey(k);
                const int32_t now = opened->getInt(k);
                if (!has || now < v || (now != v && k.rfind("kill.", 0) != 0)) {
                    ++lost;
                    ADD_FAILURE() << "run " << run << ": " << k << " reported " << v
                                  << (has ? " but holds " + std::to_string(now) : " but is missing");
                } else if (now > v) {
                    // A write that failed and landed on a retry, or the one the kill interrupted.
                    failedValues[k].count(now) ? ++landedLater : ++ahead;
                    v = now;
                }
            }
            EXPECT_LE(ahead, 1) << "run " << run << ": more writes on disk than the trace reported";
        } else {
            ++exits;
            std::map<std::string, int32_t> last;
            for (const auto& [k, v] : s.all) last[k] = v;
            for (const auto& [k, v] : last) {
                if (opened->hasKey(k) && opened->getInt(k) == v) continue;
                ++missing;
                ADD_FAILURE() << "run " << run << ": " << k << " last written " << v << " at exit, holds "
                              << (opened->hasKey(k) ? std::to_string(opened->getInt(k)) : "nothing");
            }
            for (const auto& [k, v] : last) expected[k] = v;
        }
    }
    fs::remove(script);
    std::printf(
        "runs %d: kills %ld, clean exits %ld; writes %ld, of which failed on the full disk %ld; "
        "reported saved and lost %ld (failed, then landed on a retry: %ld); missing at exit %ld\n",
        runs, kills, exits, checked, failedWrites, lost, landedLater, missing);
    EXPECT_GT(failedWrites, 0) << "the disk never filled under a write: the test saw nothing";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(missing, 0);
}

}  // namespace
