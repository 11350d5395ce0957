#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/debug.h"

namespace terminal {

/// The last lines of the debug log, kept for the front-end's log view. Filled from the log's sink, which
/// may be called on another thread (the analytics readiness callback), hence the lock.
class LogRing {
public:
    /// One line of the log.
    struct Line {
        engine::LogLevel level;  ///< info or error
        std::string text;        ///< as logged
    };

    /// Keeps at most `capacity` lines, dropping the oldest.
    explicit LogRing(size_t capacity = 200) : capacity_(capacity) {}

    /// Adds a line (thread-safe).
    void add(engine::LogLevel level, std::string_view text);
    /// A copy of the lines, oldest first.
    [[nodiscard]] std::vector<Line> lines() const;
    /// Lines added since the ring was made (dropped ones included).
    [[nodiscard]] size_t total() const;

private:
    size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<Line> lines_;
    size_t total_ = 0;
};

}  // namespace terminal
