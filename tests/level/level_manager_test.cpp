/*
 * Checks how a level scene sets itself up from the stored level and bus numbers, and how hits are
 * counted until the level fails. Tests store the two numbers and build the scene through load(),
 * then step frames by hand, because part of the setup happens in the first frame or shortly after
 * it. Level numbers start at 1 while the arrays start at 0, so level 7 is levels[6]; bus numbers
 * are used as indexes directly. Numbers outside the range must leave a quiet scene, without
 * failures in the dispatcher.
 */
#include "level/level_manager.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "level/level_scene_fixture.h"
#include "game/saved_keys.h"
#include "platform/engine/sound.h"
#include "platform/engine/text.h"
#include "platform/engine/time.h"
#include "platform/vehicle/car_controller.h"

namespace leveltest {
namespace {

TEST(SavedKeys, BusOwnershipKeyIsPlayerAndThePositionPlusOneInPlainDecimal) {
    EXPECT_EQ(game::keys::playerKey(0), "Player1");
    EXPECT_EQ(game::keys::playerKey(3), "Player4");
    EXPECT_EQ(game::keys::playerKey(9), "Player10");
}

struct LookCase {
    int level;
    bool night;
    bool rain;
};

class NightLook : public LevelScene, public ::testing::WithParamInterface<LookCase> {};

// Bus 1 is loaded so that the lights must come from the chosen bus and not from the first one. One
// frame is run by itself to show the day light still on, then three more let the scheduled look
// take effect.
TEST_P(NightLook, IsAppliedAHundredthOfASecondAfterTheSceneStarts) {
    const auto c = GetParam();
    load(c.level, 1);
    tick();  // start: the look is only scheduled
    EXPECT_TRUE(active("DirLight"));
    run(0.05);
    EXPECT_EQ(active("DirLight"), !c.night);
    EXPECT_EQ(active("nightlight"), c.night);
    EXPECT_EQ(engine.render().sky(), c.night ? "NightSky" : "DaySky");
    EXPECT_EQ(active("Walls[0]"), !c.night);
    EXPECT_EQ(active("Walls[1]"), c.night);
    EXPECT_EQ(active("Rain"), c.rain);
    auto lights = level().BusLights;
    ASSERT_TRUE(lights);
    EXPECT_EQ(lights->parent()->name(), "players[1]");
    EXPECT_EQ(lights->child(0)->activeSelf(), c.night);
    EXPECT_EQ(lights->child(1)->activeSelf(), c.night);
}

// Levels 21 to 23 put a day, a dry night and a rainy night next to each other; 22, 29 and 34 are
// dry nights.
INSTANTIATE_TEST_SUITE_P(Levels, NightLook,
                         ::testing::Values(LookCase{1, false, false}, LookCase{2, true, true},
                                           LookCase{21, false, false}, LookCase{22, true, false},
                                           LookCase{23, true, true}, LookCase{29, true, false},
                                           LookCase{34, true, false}, LookCase{50, true, true}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Rain falls on a night level that is not a dry one, so 23 nights with 19 rainy ones leave 4 dry.
TEST(NightLevels, TwentyThreeOfWhichNineteenRain) {
    int night = 0, rain = 0;
    for (int n = 1; n <= 50; ++n) {
        night += game::LevelManager::isNightLevel(n);
        rain += game::LevelManager::isNightLevel(n) && !game::LevelManager::isDryNightLevel(n);
    }
    EXPECT_EQ(night, 23);
    EXPECT_EQ(rain, 19);
}

using LevelSetup = LevelScene;

TEST_F(LevelSetup, ShowsOnlyTheChosenLevelAndPutsTheChosenBusAtItsStartPoint) {
    load(7, 2);
    auto& lm = level();
    EXPECT_EQ(lm.levelNumber, 7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(lm.levels[i]->activeSelf(), i == 6) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lm.players[i]->activeSelf(), i == 2) << i;
    ASSERT_TRUE(lm.player == lm.players[2]);
    auto start = find("startPos[6]");
    const glm::vec3 d = bus().position() - start->position();
    EXPECT_LT(glm::length(d), 1e-4f);
    const glm::vec3 e = bus().eulerAngles() - start->eulerAngles();
    EXPECT_LT(glm::length(e), 1e-3f);
    EXPECT_GT(std::abs(start->eulerAngles().y), 0.1f);  // a turned start point, so the rotation is tested
    // The bus in play carries the trigger handling and is what driver input reaches.
    EXPECT_TRUE(game::PlayerCollision::instance == bus().getComponent<game::PlayerCollision>());
    auto car = bus().getComponent<vehicle::CarController>();
    EXPECT_EQ(car->idleVolume, 0.0f);
    EXPECT_EQ(car->maxVolume, 0.0f);
}

// The sky belongs to the scene: next from a night level into a day level shows the day sky.
TEST_F(LevelSetup, NextFromANightLevelStartsTheDayLevelUnderItsOwnSky) {
    load(2);
    run(0.2);
    ASSERT_EQ(engine.render().sky(), "NightSky");
    // A marker value: the next scene must replace it with full ambient, so light left over from
    // the night level would show.
    engine.render().setAmbient(glm::vec4(0.25f));
    ASSERT_TRUE(press("StartEngine"));
    contact("finishline");
    run(3.5);
    ASSERT_TRUE(press("OnNextClick"));
    run(3.5);
    ASSERT_EQ(level().levelNumber, 3);
    EXPECT_EQ(engine.render().sky(), "DaySky");
    EXPECT_EQ(engine.render().ambient(), glm::vec4(1.0f));
}

TEST_F(LevelSetup, SceneStartSetsTheTimeScaleBackToOne) {
    load(5);
    engine.setTimeScale(0.25f);
    tick();
    EXPECT_EQ(engine.timeScale(), 1.0f);
}

class NoLevel : public LevelScene, public ::testing::WithParamInterface<int> {};

TEST_P(NoLevel, LeavesTheSceneEmptyWithoutAFailureReachingTheEngine) {
    load(GetParam(), 0);
    run(1.0);
    // The result is ignored, since an empty scene need not offer the button; the press only must
    // not raise a failure. bus() cannot be used in this test because the player is null.
    press("StartEngine");
    run(6.0);
    auto& lm = level();
    for (const auto& l : lm.levels) EXPECT_FALSE(l->activeSelf());
    for (const auto& p : lm.players) EXPECT_FALSE(p->activeSelf());
    EXPECT_FALSE(lm.player);
    EXPECT_FALSE(active("Rain"));
    EXPECT_EQ(engine.dispatcher().failures(), 0u) << engine.dispatcher().lastFailure();
}

// 0 and 51 lie just outside levels 1 to 50; the two int extremes catch arithmetic such as level -
// 1 or level + 1 that would overflow.
INSTANTIATE_TEST_SUITE_P(OutOfRange, NoLevel, ::testing::Values(0, 51, -2147483647 - 1, 2147483647),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // -2147483648 becomes LevelMinus2147483648.
                             std::string n = std::to_string(info.param);
                             if (n[0] == '-') n.replace(0, 1, "Minus");
                             return "Level" + n;
                         });

// Four buses have indexes 0 to 3, so 4 is the first one past the end.
TEST_F(LevelSetup, ABusIndexOutsideTheGarageLeavesTheLevelWithoutABus) {
    load(4, 4);
    run(1.0);
    EXPECT_TRUE(level().levels[3]->activeSelf());
    for (const auto& p : level().players) EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(engine.dispatcher().failures(), 0u) << engine.dispatcher().lastFailure();
}

using HitCounter = LevelScene;

TEST_F(HitCounter, FirstHitCountsAndSoundsSecondResetsTimeScaleThirdFailsAndResetsTheCount) {
    load(10);
    startBus();
    auto hit = level().hitSound;
    const int plays = hit->getComponent<engine::Sound>()->plays;

    contact("GameOver");
    EXPECT_EQ(level().collisionCount, 1);
    EXPECT_EQ(level().HitsCout->text, "1");
    EXPECT_TRUE(hit->activeSelf());
    EXPECT_EQ(hit->getComponent<engine::Sound>()->plays, plays + 1);
    run(1.2);
    EXPECT_FALSE(hit->activeSelf());  // silenced at 1.149 s
    EXPECT_FALSE(active("fadepanel"));

    run(4.0);
    // The second hit must put the scale back to 1; it is lowered only now so that the waits before
    // it run at normal speed.
    engine.setTimeScale(0.5f);
    contact("GameOver");
    EXPECT_EQ(level().HitsCout->text, "2");
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(busFrozen());

    run(5.1);
    contact("GameOver");
    EXPECT_EQ(level().HitsCout->text, "3");
    // The count is back at 0 as soon as the third hit fails the level, while the text keeps
    // showing 3.
    EXPECT_EQ(level().collisionCount, 0);
    EXPECT_TRUE(active("fadepanel"));
    EXPECT_TRUE(active("failsound"));
    EXPECT_FALSE(active("Controls"));
    EXPECT_TRUE(busFrozen());
    EXPECT_TRUE(hit->activeSelf());  // the hit sound still plays after the fail sequence began
    EXPECT_EQ(logged("GameOver"), 3);
}

TEST_F(HitCounter, ARestartStartsTheCountAgain) {
    load(10);
    startBus();
    contact("GameOver");
    EXPECT_EQ(level().collisionCount, 1);
    ASSERT_TRUE(press("OnPauseClick"));
    ASSERT_TRUE(press("OnRestartClick"));
    // Longer than the three-second loading panel, so the checks below read the reloaded scene.
    run(3.5);
    EXPECT_EQ(level().collisionCount, 0);
    EXPECT_EQ(level().HitsCout->text, "0");
    EXPECT_EQ(level().levelNumber, 10);
}

}  // namespace
}  // namespace leveltest
