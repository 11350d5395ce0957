#pragma once
// A seeded random player for soak runs: presses whatever can be pressed, touches tagged objects, drives,
// and shakes the world around the game (network, ad fill and latency, ad closes and rewards, the app going
// to the background), checking after every frame what must always hold. The same seed plays the same game.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_app.h"
#include "runner/runner.h"
#include "runner/trace_writer.h"

namespace bots {

/// The random player and its invariant checks.
class Monkey {
public:
    struct Options {
        uint64_t seed = 1;         ///< the run's seed (std::mt19937_64)
        uint64_t frames = 100000;  ///< frames to play
        int fps = 60;              ///< fixed frame step
        size_t keepLines = 40;     ///< trace lines kept for a violation report
        /// Called before each frame's actions, with the number of frames run so far (tests inject faults
        /// here).
        std::function<void(app::GameApp&, uint64_t frame)> beforeFrame;
    };
    /// The first invariant that failed.
    struct Violation {
        uint64_t frame = 0;     ///< the frame it was seen in (its actions, its tick or the checks after)
        std::string invariant;  ///< what should have held, and what was seen
        std::vector<std::string> trace;  ///< the last trace lines before it, oldest first
    };
    /// What the run did, for the summary line.
    struct Stats {
        uint64_t frames = 0;           ///< frames played
        uint64_t presses = 0;          ///< presses tried
        uint64_t pressesTaken = 0;     ///< presses a button took
        uint64_t contacts = 0;         ///< contacts started
        uint64_t levelsCompleted = 0;  ///< +300 coin writes
        uint64_t levelsFailed = 0;     ///< level-fail analytics events
        uint64_t levelsEntered = 0;    ///< level scenes that started
        uint64_t busesBought = 0;      ///< purchases
        uint64_t adsClosed = 0;        ///< full-screen ads closed
        bool operator==(const Stats&) const = default;
    };

    /// A fresh app run on an in-memory store; nothing is played until run().
    explicit Monkey(Options options);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    /// Plays the frames from a fresh app run; stops at the first violation and returns it.
    [[nodiscard]] std::optional<Violation> run();
    /// What the run has done so far.
    [[nodiscard]] const Stats& stats() const { return stats_; }

    /// `busgame monkey`: plays, prints the summary or the violation with the last trace lines, and returns
    /// the exit code (0, or 1 on a violation).
    static int play(Options options, std::ostream& out);

private:
    void act();
    void pressSomething();
    void checkFrame();
    void onStoreWrite(const std::string& key, int32_t value);
    void fail(std::string invariant);
    void note(std::string_view what, const nlohmann::json& fields);
    void keepLine(std::string line);
    [[nodiscard]] bool chance(double p);
    [[nodiscard]] int32_t stored(std::string_view key);
    static ssize_t cookieWrite(void* self, const char* data, size_t size);

    Options options_;
    std::mt19937_64 rng_;
    app::GameApp game_;
    std::FILE* sink_ = nullptr;  // the trace goes here and on into lines_
    std::unique_ptr<runner::TraceWriter> writer_;
    std::unique_ptr<runner::Runner> runner_;
    std::string partial_;
    std::deque<std::string> lines_;

    std::optional<Violation> violation_;
    Stats stats_;
    std::map<std::string, int32_t, std::less<>> last_;  // last written value of each key
    std::vector<int32_t> paidThisFrame_;                // coin drops of this frame, not yet matched to a bus
    uint64_t playing_ = 0;                              // the frame whose actions and tick run now
    int64_t foregroundAt_ = -1;                         // frame to return to the foreground, or -1
    bool network_ = true;
    bool fill_ = true;
    bool presentOk_ = true;
};

}  // namespace bots
