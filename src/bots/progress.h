#pragma once
// A progress bar for long work on a terminal: count, rate and time left, redrawn in place on stderr a few
// times a second. Off when stderr is not a terminal, so CI logs get nothing extra.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace bots {

class Progress {
public:
    /// A bar for `total` items called `unit` ("drives", "frames"); drawn only when `enabled`.
    Progress(uint64_t total, std::string unit, bool enabled, std::FILE* out = stderr);
    /// A bar that is drawn when stderr is a terminal.
    static Progress onTerminal(uint64_t total, std::string unit);
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// `done` items are done; redraws at most every 0.1 s of wall time.
    void update(uint64_t done);
    /// Clears the bar (the output after it starts on a clean line).
    void finish();

    /// The bar's line for `done` items after `seconds` of wall time, `width` columns wide.
    [[nodiscard]] static std::string line(uint64_t done, uint64_t total, double seconds,
                                          const std::string& unit, int width = 80);

private:
    using Clock = std::chrono::steady_clock;
    uint64_t total_;
    std::string unit_;
    bool enabled_;
    std::FILE* out_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
    bool shown_ = false;
};

}  // namespace bots
