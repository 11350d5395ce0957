/*
 * Checks the progress line's exact text for given numbers, then what a live progress object writes
 * to a stream.
 */
#include "bots/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace bots {
namespace {

TEST(Progress, TheLineShowsCountRateAndTimeLeft) {
    // 450 drives left at 50 a second take 9 s; a quarter of 23 bar cells is 5.75, drawn as 5.
    EXPECT_EQ(Progress::line(150, 600, 3.0, "drives", 60),
              "[#####..................] 150/600 drives  50.0/s  0:09 left");
    EXPECT_EQ(Progress::line(0, 10, 0.0, "frames", 40), "[..........] 0/10 frames  0.0/s  --:-- left");
    // Past the total (a last update after the end) it stays full and never counts beyond it.
    EXPECT_EQ(Progress::line(12, 10, 1.0, "frames", 40), "[##########] 10/10 frames  10.0/s  0:00 left");
    // 99,999,999 s are left; the hours run on without turning into days.
    EXPECT_NE(Progress::line(1, 100000000, 1.0, "frames").find("27777:46:39 left"), std::string::npos);
}

// The inner scope ends before the rewind, so what the destructor writes is read back too.
std::string written(bool enabled) {
    std::FILE* f = std::tmpfile();
    {
        Progress p(100, "frames", enabled, f);
        for (uint64_t i = 0; i <= 100; i += 10) p.update(i);
    }
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

TEST(Progress, DrawsInPlaceAndClearsItselfOnlyWhenEnabled) {
    EXPECT_EQ(written(false), "");
    const std::string on = written(true);
    EXPECT_EQ(on.find('\n'), std::string::npos);
    EXPECT_NE(on.find("100/100 frames"), std::string::npos);
    EXPECT_EQ(on.substr(on.size() - 4), "\r\033[K");
}

}  // namespace
}  // namespace bots
