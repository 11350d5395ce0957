/*
 * Draws a one-line bar on a terminal and redraws it in place. update() decides whether a redraw is
 * due and hands the time since construction to line(), which builds the text without touching any
 * state. shown_ links update() and finish(): it is set while a bar is on screen, so finish()
 * erases only what was drawn and can be called again by the destructor.
 */
#include "bots/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace bots {
namespace {

std::string clock(double seconds) {
    // Rounds before splitting, so 59.6 gives 1:00 and not 0:60; 3725 gives 1:02:05.
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

std::string rate(double perSecond) {
    char buf[32];
    if (perSecond >= 10000)
        std::snprintf(buf, sizeof buf, "%.0fk", perSecond / 1000);
    else if (perSecond >= 100)
        std::snprintf(buf, sizeof buf, "%.0f", perSecond);
    else
        std::snprintf(buf, sizeof buf, "%.1f", perSecond);
    return buf;
}

}  // namespace

Progress::Progress(uint64_t total, std::string unit, bool enabled, std::FILE* out)
    : total_(total), unit_(std::move(unit)), enabled_(enabled && total > 0), out_(out) {}

Progress Progress::onTerminal(uint64_t total, std::string unit) {
    // Copying is deleted, so this must return a fresh temporary, which is built directly in the
    // caller's object.
    return Progress(total, std::move(unit), isatty(STDERR_FILENO) != 0);
}

std::string Progress::line(uint64_t done, uint64_t total, double seconds, const std::string& unit,
                           int width) {
    // Without this clamp, total - done would wrap around as unsigned and filled could exceed bar.
    done = std::min(done, total);
    const double perSecond = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    std::string tail = " " + std::to_string(done) + "/" + std::to_string(total) + " " + unit + "  " +
                       rate(perSecond) + "/s  " +
                       (perSecond > 0.0 ? clock(static_cast<double>(total - done) / perSecond) + " left"
                                        : std::string("--:-- left"));
    // The 3 covers both brackets and one free column. For 50 of 200 drives after 10 s the tail
    // takes 32 columns, so bar is 45 and filled is 11. A long tail still gets 10 cells and may
    // exceed the width.
    const int bar = std::max(10, width - 3 - static_cast<int>(tail.size()));
    const int filled =
        total ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * bar) : 0;
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(bar - filled), '.') + "]" + tail;
}

void Progress::update(uint64_t done) {
    if (!enabled_) return;
    const auto now = Clock::now();
    // The first and the final count skip the 0.1 s limit, so the bar appears at once and ends
    // full.
    if (shown_ && done < total_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The erase code removes what is left of a longer previous line.
    std::fprintf(out_, "\r%s\033[K", line(done, total_, seconds, unit_).c_str());
    std::fflush(out_);
}

void Progress::finish() {
    if (!shown_) return;
    shown_ = false;
    std::fprintf(out_, "\r\033[K");
    std::fflush(out_);
}

}  // namespace bots
