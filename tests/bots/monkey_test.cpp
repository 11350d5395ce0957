#include "bots/monkey.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace bots {
namespace {

constexpr uint64_t kFrames = 12'000;  // 200 s of play: through the menu and into a few levels

// One run at a time: the game's static instances point into the live app, as in a real process.
Monkey::Stats play(uint64_t seed) {
    Monkey::Options options;
    options.seed = seed;
    options.frames = kFrames;
    Monkey monkey(options);
    auto violation = monkey.run();
    EXPECT_FALSE(violation) << violation->invariant;
    return monkey.stats();
}

TEST(MonkeyTest, TheSameSeedPlaysTheSameGameAndEveryInvariantHolds) {
    const Monkey::Stats first = play(3);
    EXPECT_EQ(first.frames, kFrames);
    EXPECT_GT(first.levelsCompleted, 0u) << "the run should get through some levels";
    EXPECT_EQ(play(3), first);
}

// A fault as a broken component would make it, and the piece of the report that names the broken rule.
struct Fault {
    const char* name;
    std::function<void(app::GameApp&)> inject;
    const char* invariant;
    const char* lastLine;  // what the last trace line before the report shows
};

std::function<void(app::GameApp&)> write(const char* key, int32_t value) {
    return [=](app::GameApp& game) { game.engine().setInt(key, value); };
}

class MonkeyFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(MonkeyFaultTest, AFaultIsReportedAtItsFrameWithTheTraceBeforeIt) {
    const Fault& fault = GetParam();
    constexpr uint64_t kAt = 700;  // after frame 700, in the menu
    Monkey::Options options;
    options.seed = 5;
    options.frames = 2'000;
    options.beforeFrame = [&](app::GameApp& game, uint64_t frame) {
        if (frame == kAt) fault.inject(game);
    };
    Monkey monkey(options);
    auto violation = monkey.run();
    ASSERT_TRUE(violation);
    EXPECT_EQ(violation->frame, kAt + 1) << "the fault belongs to the frame played after it";
    EXPECT_NE(violation->invariant.find(fault.invariant), std::string::npos) << violation->invariant;
    ASSERT_FALSE(violation->trace.empty());
    EXPECT_LE(violation->trace.size(), 40u);
    EXPECT_NE(violation->trace.back().find(fault.lastLine), std::string::npos) << violation->trace.back();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MonkeyFaultTest,
    ::testing::Values(
        Fault{"NegativeCoins", write("coin_collect", -1), "coins never negative", "coin_collect"},
        Fault{"OddCoinStep", write("coin_collect", 299), "coins change only by", "coin_collect"},
        Fault{"ProgressPastTheMenu", write("LevelPlayed", 50), "LevelPlayed at most", "LevelPlayed"},
        Fault{"BusForFree", write("Player3", 1), "a bus is bought only with its price", "Player3"},
        Fault{"NoScheme", write("btns", 0), "exactly one of btns, tilt, steering", "btns"},
        Fault{"FrozenWithoutAd", [](app::GameApp& g) { g.engine().setTimeScale(0.0f); },
              "time scale 0 only while", "timescale"},
        Fault{"EscapedFailure",
              [](app::GameApp& g) {
                  g.engine().dispatcher().run("Broken", "op", [] { throw std::runtime_error("boom"); });
              },
              "no failure reaches the engine's dispatcher", "Broken.op: boom"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bots
