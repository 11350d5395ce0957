/*
 * Appends, trims and reads under one mutex, so a reader never sees a half-made change.
 */
#include "terminal/log_ring.h"

namespace terminal {

void LogRing::add(engine::LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    // The text is copied, so the caller's buffer may go once this returns.
    lines_.push_back({level, std::string(text)});
    while (lines_.size() > capacity_) lines_.pop_front();
    ++total_;
}

std::vector<LogRing::Line> LogRing::lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

size_t LogRing::total() const {
    std::lock_guard lock(mutex_);
    return total_;
}

}  // namespace terminal
