/*
 * Drives the level scene from the outside, by queued button presses, injected trigger contacts and
 * fixed frames of 1/60 s, then reads back active objects, the bus's frozen flag and stored
 * integers. A typical test loads a level, starts the engine and fastens the belt with startBus(),
 * then crosses the finish line or pauses. Each press also runs one frame, so it counts towards the
 * delays being measured. A reload replaces the scene's objects, so level(), bus() and find() are
 * called again after it instead of keeping earlier results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "level/level_scene_fixture.h"
#include "platform/engine/animator.h"
#include "platform/engine/button.h"
#include "platform/engine/image.h"
#include "platform/vehicle/car_controller.h"

namespace leveltest {
namespace {

using StartSequence = LevelScene;

// Brackets the 0.1 s delay from both sides: 3 frames plus the one run by the refused press make
// about 0.067 s, and 6 more reach about 0.167 s.
TEST_F(StartSequence, EngineOffAndFrozenBusAfterATenthOfASecondThenEngineAndSeatBelt) {
    load(5);
    run(0.05);
    EXPECT_FALSE(active("EngineOff"));
    EXPECT_FALSE(busFrozen());
    EXPECT_FALSE(press("StartEngine"));  // its control shows with the engine-off state
    run(0.1);
    EXPECT_TRUE(active("EngineOff"));
    EXPECT_TRUE(busFrozen());
    EXPECT_EQ(game::MainManager::instance->Lvl_num->text, "5");

    ASSERT_TRUE(press("StartEngine"));
    EXPECT_TRUE(active("EngineOn"));
    EXPECT_FALSE(active("EngineOff"));
    EXPECT_TRUE(active("SeatBeltOn"));
    EXPECT_FALSE(busFrozen());
    auto car = bus().getComponent<vehicle::CarController>();
    EXPECT_FLOAT_EQ(car->idleVolume, 0.056f);
    EXPECT_FLOAT_EQ(car->maxVolume, 0.019f);

    ASSERT_TRUE(press("StartBus"));
    EXPECT_FALSE(active("SeatBeltOn"));
    EXPECT_TRUE(active("SeatBeltOff"));
    EXPECT_EQ(find("GasBtn")->getComponent<engine::Animator>()->state, "startrace");
}

// Expected controls for one level. The first two flags are checked before the engine starts, the
// gas hint after the belt is fastened.
struct ControlsCase {
    int level;
    bool steering;
    bool schemePanel;
    bool gasHint;
};

class FirstLevels : public LevelScene, public ::testing::WithParamInterface<ControlsCase> {};

// The hint is judged by the enabled flag of the image on the pedal's second child, not by whether
// that object is active. At level 3 the engine press must succeed although the scheme panel is
// open.
TEST_P(FirstLevels, ReduceTheControlsOpenTheSchemePanelAndShowTheGasHint) {
    const auto c = GetParam();
    load(c.level);
    run(0.2);
    auto& mm = *game::MainManager::instance;
    EXPECT_EQ(mm.LeftBtn->activeSelf(), c.steering);
    EXPECT_EQ(mm.RightBtn->activeSelf(), c.steering);
    EXPECT_EQ(mm.SterrWheel->activeSelf(), c.steering);
    EXPECT_EQ(active("SelectControls"), c.schemePanel);
    ASSERT_TRUE(press("StartEngine"));
    ASSERT_TRUE(press("StartBus"));
    EXPECT_EQ(mm.GasBtn->child(1)->getComponent<engine::Image>()->enabled, c.gasHint);
}

INSTANTIATE_TEST_SUITE_P(Levels, FirstLevels,
                         ::testing::Values(ControlsCase{1, false, false, true},
                                           ControlsCase{2, false, false, false},
                                           ControlsCase{3, true, true, false},
                                           ControlsCase{4, true, false, false}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

using Pedals = LevelScene;

TEST_F(Pedals, ReverseSoundsPlayUntilSwitchedOffAndTheBodyTriggerIsReArmedFiveSecondsLater) {
    load(6);
    startBus();
    // Taken after startBus() so that calls scheduled by the start itself are part of the baseline.
    const size_t pending = engine.scheduler().pendingCalls();
    ASSERT_TRUE(press("reverseAudioDown"));
    EXPECT_TRUE(active("BrakeAudio"));
    EXPECT_TRUE(active("ReverseAudio"));
    EXPECT_EQ(engine.scheduler().pendingCalls(), pending);  // nothing scheduled for the missing operation

    // Switched off by hand so that finding it enabled later can be put down to the re-arm and not
    // to its earlier state.
    busTrigger()->enabled = false;
    ASSERT_TRUE(press("reverseSoundOff"));
    EXPECT_FALSE(active("BrakeAudio"));
    EXPECT_FALSE(active("ReverseAudio"));
    EXPECT_EQ(find("GasBtn")->getComponent<engine::Animator>()->state, "stoprace");
    // With the frame of the press this is 295 frames, about 4.92 s; the next 12 frames carry it to
    // about 5.12 s, past the five-second mark.
    run(4.9);
    EXPECT_FALSE(busTrigger()->enabled);
    run(0.2);
    EXPECT_TRUE(busTrigger()->enabled);
    EXPECT_TRUE(busTrigger()->isTrigger());
    EXPECT_TRUE(game::PlayerCollision::startcollide);
}

// Calls the method directly instead of pressing a button, because the next test demands that no
// button under the driving controls has this effect.
TEST_F(Pedals, BrakePlayerHidesAndFreezesTheBus) {
    load(6);
    startBus();
    game::MainManager::instance->brakePlayer();
    EXPECT_FALSE(bus().activeSelf());
    EXPECT_TRUE(busFrozen());
}

// What a player uses to slow down must slow the bus, never make it vanish: no driving control hides it.
TEST_F(Pedals, NoDrivingControlHidesOrFreezesTheBus) {
    load(6);
    startBus();
    // The operation names are gathered before the first press, so the walk over the object tree is
    // finished by the time frames start running.
    std::vector<std::string> ops;
    std::function<void(const SceneObject&)> collect = [&](const SceneObject& o) {
        for (const auto& c : o.components())
            if (auto* b = dynamic_cast<engine::Button*>(c.get())) ops.push_back(b->op());
        for (const auto& child : o.children()) collect(*child);
    };
    collect(*find("Controls"));
    // Without this an empty list would skip the loop and the test would pass having checked
    // nothing.
    ASSERT_FALSE(ops.empty());
    for (const auto& op : ops) {
        SCOPED_TRACE(op);
        // The result is ignored because a control may be hidden at that moment; the bus must stay
        // visible and free either way. Presses add up, so a later control is tried in the state
        // left by the earlier ones.
        press(op);
        EXPECT_TRUE(bus().activeSelf());
        EXPECT_FALSE(busFrozen());
    }
}

TEST_F(Pedals, TheBrakePedalBrakesThroughTheVehicle) {
    load(6);
    startBus();
    auto car = bus().getComponent<vehicle::CarController>();
    // One call holds the throttle for the 120 frames that follow. The later -1 input gets 15
    // frames to take off more than 3 units of speed.
    car->setInput(1.0f, 0.0f);
    run(2.0);
    const float cruising = car->speed();
    ASSERT_GT(cruising, 5.0f);
    car->setInput(-1.0f, 0.0f);
    run(0.25);
    EXPECT_LT(car->speed(), cruising - 3.0f);
    EXPECT_TRUE(bus().activeSelf());
}

// Expects a level that is loaded and a bus already started. The contact frame plus 192 more give
// about 3.22 s for the menu to open. A failed ASSERT here leaves just this helper, not the calling
// test.
class Completion : public LevelScene {
protected:
    /// Crosses the finish line and waits until the complete menu is up.
    void complete() {
        contact("finishline");
        run(3.2);
        ASSERT_TRUE(active("levelCompleteMenu"));
    }
};

TEST_F(Completion, PaysCoinsEveryTimeHidesTheBusAndShowsPraiseAfterPointSevenSeconds) {
    load(9);
    startBus();
    complete();
    EXPECT_EQ(stored(game::keys::coin_collect), 300);
    EXPECT_FALSE(bus().activeSelf());
    EXPECT_TRUE(busFrozen());
    EXPECT_FALSE(active("DriveCamera"));
    EXPECT_FALSE(active("SeatBeltOn"));
    EXPECT_FALSE(active("goodJobMenu"));
    run(0.7);
    EXPECT_TRUE(active("goodJobMenu"));
    EXPECT_TRUE(active("NextBtn"));

    ASSERT_TRUE(press("OnRestartClick"));
    // Long enough for the three-second loading panel, the scene load and the first tenth of a
    // second of the new scene, so startBus() meets a fresh engine-off state.
    run(3.5);
    startBus();
    complete();
    EXPECT_EQ(stored(game::keys::coin_collect), 600);
    EXPECT_EQ(engine.dispatcher().failures(), 0u) << engine.dispatcher().lastFailure();
}

// One completion: buttons in the last menu, progress stored before, level finished and progress
// expected after. A stored value of 0 means the key is not set at all.
struct ProgressCase {
    int menuLevels;
    int stored;
    int level;
    int expected;
};

class Progress : public Completion, public ::testing::WithParamInterface<ProgressCase> {};

// Sets the scene up by hand because load() would run a 50-button menu again and overwrite the
// count under test.
TEST_P(Progress, OnlyRisesAndNeverToTheLastEntryOfTheMenu) {
    const auto c = GetParam();
    menuRan(c.menuLevels);
    if (c.stored) engine.setInt(game::keys::LevelPlayed, c.stored);
    engine.setInt(game::keys::levelNumber, c.level);
    engine.scenes().loadImmediately("GamePlay");
    startBus();
    // Drops the writes made by the setup, so a LevelPlayed entry found later must come from the
    // completion.
    writes.clear();
    complete();
    EXPECT_EQ(stored(game::keys::LevelPlayed), c.expected);
    const bool written =
        std::any_of(writes.begin(), writes.end(), [](const auto& w) { return w.first == "LevelPlayed"; });
    EXPECT_EQ(written, c.expected != c.stored);
}

// Progress is written when the level is above the stored value and below the menu's count. With 50
// buttons and 7 stored, level 8 gives 8 and level 5 leaves 7; level 50 fails the second condition,
// as does level 12 with 10 buttons.
INSTANTIATE_TEST_SUITE_P(Cases, Progress,
                         ::testing::Values(ProgressCase{50, 0, 1, 1}, ProgressCase{50, 7, 5, 7},
                                           ProgressCase{50, 7, 8, 8}, ProgressCase{50, 48, 49, 49},
                                           ProgressCase{50, 49, 50, 49}, ProgressCase{50, 0, 50, 0},
                                           ProgressCase{0, 0, 5, 0}, ProgressCase{10, 3, 12, 3}),
                         [](const auto& info) {
                             const auto& c = info.param;
                             return "Menu" + std::to_string(c.menuLevels) + "Stored" +
                                    std::to_string(c.stored) + "Level" + std::to_string(c.level);
                         });

TEST_F(Completion, TheLastLevelHidesNextAndOffersHome) {
    load(50);
    startBus();
    complete();
    EXPECT_FALSE(active("NextBtn"));
    EXPECT_TRUE(active("HomeBtn"));
    EXPECT_FALSE(press("OnNextClick"));
    EXPECT_EQ(stored(game::keys::coin_collect), 300);
    ASSERT_TRUE(press("OnHomeClick"));
    EXPECT_TRUE(active("loadingPanel"));
    EXPECT_FALSE(active("levelCompleteMenu"));
    EXPECT_TRUE(engine.scenes().loadPending());  // home starts loading at once
    run(0.2);
    EXPECT_EQ(engine.scenes().activeName(), "MainMenu");
}

// Shows that the next level follows from the level number and not from progress: 12 becomes 13
// while LevelPlayed stays at 3.
TEST_F(Completion, NextStoresTheFollowingLevelEvenBelowProgressAndLoadsItAfterThreeSeconds) {
    // A menu of 10 levels keeps progress at 3 below the completed level 12.
    menuRan(10);
    engine.setInt(game::keys::LevelPlayed, 3);
    engine.setInt(game::keys::levelNumber, 12);
    engine.scenes().loadImmediately("GamePlay");
    startBus();
    complete();
    ASSERT_TRUE(press("OnNextClick"));
    EXPECT_EQ(stored(game::keys::levelNumber), 13);
    EXPECT_EQ(stored(game::keys::LevelPlayed), 3);
    EXPECT_TRUE(active("loadingPanel"));
    EXPECT_FALSE(active("levelCompleteMenu"));
    run(2.9);
    EXPECT_FALSE(engine.scenes().loadPending());
    EXPECT_EQ(engine.scenes().activeName(), "GamePlay");
    // The list counts from zero, so level 12 is entry 11 and is still the one showing.
    EXPECT_TRUE(level().levels[11]->activeSelf());
    run(0.5);
    // The fixture loads the scene as "GamePlay" and the game reloads it through the alias, so the
    // changed spelling proves that a reload took place.
    EXPECT_EQ(engine.scenes().activeName(), "Gameplay");
    EXPECT_TRUE(level().levels[12]->activeSelf());
    EXPECT_EQ(level().levelNumber, 13);
}

// 2147483600 + 300 would pass the 32-bit maximum by 253, so the balance must stop at that maximum
// instead of wrapping to a negative number.
TEST_F(Completion, TheRewardOnALongLivedSaveStopsAtTheLargestBalance) {
    engine.setInt(game::keys::coin_collect, 2147483600);
    load(9);
    startBus();
    complete();
    EXPECT_EQ(stored(game::keys::coin_collect), 2147483647);
}

// An edited save's level number: next always stores a level the scene can build, never a wrapped one.
class NextFromEditedSave : public Completion,
                           public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(NextFromEditedSave, StoresALevelWithinTheRange) {
    const auto [storedLevel, expected] = GetParam();
    load(9);
    startBus();
    complete();
    // Replaced after level 9 is completed, which shows that the next level is worked out from the
    // stored number and not from the level in the scene.
    engine.setInt(game::keys::levelNumber, storedLevel);
    ASSERT_TRUE(press("OnNextClick"));
    EXPECT_EQ(stored(game::keys::levelNumber), expected);
    run(3.5);
    EXPECT_TRUE(level().levels.at(static_cast<size_t>(expected - 1))->activeSelf());
}

// Results are held within 1 to 50: 49 gives 50, 50 stays, and -5 would give -4 and so becomes 1.
// The smallest value is written as a subtraction because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(Cases, NextFromEditedSave,
                         ::testing::Values(std::pair{49, 50}, std::pair{50, 50}, std::pair{2147483647, 50},
                                           std::pair{-2147483647 - 1, 1}, std::pair{-5, 1}),
                         [](const auto& info) {
                             std::string n = std::to_string(info.param.first);
                             // Test names may not contain a minus sign, so -5 becomes
                             // StoredMinus5.
                             if (n[0] == '-') n.replace(0, 1, "Minus");
                             return "Stored" + n;
                         });

using Pause = LevelScene;

TEST_F(Pause, HidesAndFreezesTheBusKeepsTimeRunningAndResumesWhereItWas) {
    load(8);
    startBus();
    // Set away from 1 beforehand so that the check after the pause can tell a reset time scale
    // from an untouched one.
    engine.setTimeScale(0.5f);
    const glm::vec3 where = bus().position();
    ASSERT_TRUE(press("OnPauseClick"));
    EXPECT_TRUE(active("pauseMenu"));
    EXPECT_FALSE(active("DriveCamera"));
    EXPECT_FALSE(bus().activeSelf());
    EXPECT_TRUE(busFrozen());
    EXPECT_EQ(engine.timeScale(), 1.0f);
    ASSERT_TRUE(press("OnResumeClick"));
    EXPECT_FALSE(active("pauseMenu"));
    EXPECT_TRUE(active("DriveCamera"));
    EXPECT_TRUE(bus().activeSelf());
    EXPECT_FALSE(busFrozen());
    EXPECT_LT(glm::length(bus().position() - where), 1e-4f);
}

// The pause does not stop the countdown: contact, 1 s, the press and 2.3 s add up to 200 frames,
// about 3.33 s, by which time the menu is up and the coins are paid.
TEST_F(Pause, ACompletionUnderWayStillOpensItsMenuBehindThePause) {
    load(8);
    startBus();
    contact("finishline");
    run(1.0);
    ASSERT_TRUE(press("OnPauseClick"));
    run(2.3);
    EXPECT_TRUE(active("pauseMenu"));
    EXPECT_TRUE(active("levelCompleteMenu"));
    EXPECT_EQ(stored(game::keys::coin_collect), 300);
}

// Resume must return to the state before the pause, not to a driving one. The bus stays frozen and
// both volumes stay at zero until the engine is started.
TEST_F(Pause, BeforeTheEngineResumeKeepsTheBusFrozenAndSilentWithTheEngineControlUp) {
    load(8);
    run(0.2);
    ASSERT_TRUE(press("OnPauseClick"));
    EXPECT_FALSE(press("StartEngine")) << "the pause menu covers the HUD";
    ASSERT_TRUE(press("OnResumeClick"));
    EXPECT_TRUE(bus().activeSelf());
    EXPECT_TRUE(busFrozen());
    EXPECT_TRUE(active("EngineOff"));
    const auto car = bus().getComponent<vehicle::CarController>();
    EXPECT_EQ(car->idleVolume, 0.0f);
    EXPECT_EQ(car->maxVolume, 0.0f);
    ASSERT_TRUE(press("StartEngine"));
    EXPECT_FALSE(busFrozen());
}

TEST_F(Pause, DuringACutSceneResumeKeepsTheBusFrozenUntilTheCutSceneEnds) {
    load(4);
    startBus();
    auto trigger = tagged("Anim");
    ASSERT_TRUE(trigger);
    // Moves the bus onto the trigger instead of injecting a contact, so the following frame has to
    // detect the overlap itself.
    bus().setPosition(trigger->position());
    tick();
    ASSERT_TRUE(press("OnPauseClick"));
    ASSERT_TRUE(press("OnResumeClick"));
    EXPECT_TRUE(bus().activeSelf());
    EXPECT_TRUE(busFrozen());
    run(3.0);
    EXPECT_FALSE(busFrozen());
}

// Once the attempt's outcome is decided (the finish line, the third hit) the bus stays hidden and frozen
// through a pause, whether the resume comes under the fade or after the outcome menu opened behind the
// pause. The fade is a dim: pause is pressable under it; the outcome menu covers the pause button.
struct DecidedCase {
    const char* name;
    bool fail;
    double resumeAfter;  // seconds after the pause
    bool menuOpen;       // the outcome menu opened behind the pause
};

class PauseOnceDecided : public LevelScene, public ::testing::WithParamInterface<DecidedCase> {};

// The pause comes about half a second after the deciding contact. Resuming 0.5 s later is roughly
// 1 s in, before the menu; 3 s later is roughly 3.5 s in, after it. The final 3.5 s lets the menu
// open in the early cases too.
TEST_P(PauseOnceDecided, KeepsTheBusHiddenAndFrozenAndTheOutcomeMenuCoversThePause) {
    const auto& c = GetParam();
    load(10);
    startBus();
    if (c.fail) {
        for (int hit = 0; hit < 3; ++hit) {
            contact("GameOver");
            // Time passes after the first and second hits but not after the third, so the pause
            // falls within the fade that the last one starts.
            if (hit < 2) run(5.2);
        }
    } else {
        contact("finishline");
    }
    run(0.5);
    ASSERT_TRUE(active("fadepanel"));
    ASSERT_TRUE(press("OnPauseClick"));
    run(c.resumeAfter);
    const char* menu = c.fail ? "levelFailMenu" : "levelCompleteMenu";
    // Confirms that the timing produced the situation the case is named for before the resume is
    // tried.
    ASSERT_EQ(active(menu), c.menuOpen);
    ASSERT_TRUE(press("OnResumeClick"));
    EXPECT_FALSE(bus().activeSelf());
    EXPECT_TRUE(busFrozen());
    // A resume under the fade brings the drive camera back; once the outcome menu is open it stays
    // off.
    EXPECT_EQ(active("DriveCamera"), !c.menuOpen);
    run(3.5);
    EXPECT_TRUE(active(menu));
    EXPECT_FALSE(bus().activeSelf());
    EXPECT_FALSE(press("OnPauseClick")) << "covered by the outcome menu";
    EXPECT_FALSE(active("pauseMenu"));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, PauseOnceDecided,
                         ::testing::Values(DecidedCase{"FinishResumedUnderTheFade", false, 0.5, false},
                                           DecidedCase{"FinishResumedUnderTheCompleteMenu", false, 3.0, true},
                                           DecidedCase{"FailResumedUnderTheFade", true, 0.5, false},
                                           DecidedCase{"FailResumedUnderTheFailMenu", true, 3.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wait is bracketed at about 2.92 s and 3.52 s, counting the frame of the restart press. Entry
// 7 of the list is level 8, the level that was loaded.
TEST_F(Pause, RestartShowsTheLoadingPanelForThreeSecondsThenReloadsTheSameLevel) {
    load(8);
    startBus();
    ASSERT_TRUE(press("OnPauseClick"));
    ASSERT_TRUE(press("OnRestartClick"));
    EXPECT_TRUE(active("loadingPanel"));
    EXPECT_FALSE(active("pauseMenu"));
    run(2.9);
    EXPECT_FALSE(engine.scenes().loadPending());
    run(0.6);
    EXPECT_EQ(engine.scenes().activeName(), "Gameplay");
    EXPECT_FALSE(active("loadingPanel"));
    EXPECT_TRUE(level().levels[7]->activeSelf());
}

}  // namespace
}  // namespace leveltest
