/*
 * Tests the terminal front-end at four levels: the driving keys alone, a whole game stepped in
 * memory, the level view painted from a hand-made frame, and the built binary inside tmux. The
 * in-process tests send keys, advance simulated time in frames of 1/60 s and search the dumped
 * canvas for text, so their timeouts are game seconds. The tmux tests do the same against the wall
 * clock, polling the captured screen. Full-screen ads take the keys while they are up, which is
 * why the helpers of both kinds close ads as they wait.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/game_app.h"
#include "level/level_manager.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/pending_writes.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/mobile_control_type.h"
#include "terminal/canvas.h"
#include "terminal/drive_input.h"
#include "terminal/keys.h"
#include "terminal/level_view.h"
#include "terminal/paint_context.h"
#include "terminal/terminal_game.h"
#include "view/frame.h"

namespace terminal {
namespace {

using Key = DriveInput::Key;
using Scheme = view::Controls::Scheme;

// ---- driving keys under the three control schemes -----------------------------------------------------

TEST(DriveInput, TouchButtonsSteerWhileHeldThenDecay) {
    // One press at 0.0 still counts as held at 0.45 but has been let go by 0.6, where the steer is
    // partway back; by 1.0 it has reached zero. Times are passed in, so no real waiting is
    // involved.
    DriveInput d;
    d.press(Key::Right, 0.0);
    d.update(0.45, Scheme::Buttons, true);
    EXPECT_FLOAT_EQ(d.steer(), 1.0f) << "a first press bridges the keyboard's delay before it repeats";
    d.update(0.6, Scheme::Buttons, true);
    EXPECT_GT(d.steer(), 0.0f);
    EXPECT_LT(d.steer(), 1.0f) << "released: the steer falls back";
    d.update(1.0, Scheme::Buttons, true);
    EXPECT_FLOAT_EQ(d.steer(), 0.0f);

    // A repeating key is held only until its repeats stop.
    for (double t = 2.0; t < 2.5; t += 0.03) d.press(Key::Left, t);
    // The loop's last press falls at 2.48. At 2.6, 0.12 s later, the key still counts as held; at
    // 2.68, 0.20 s later, it does not. A repeating key is thus released much sooner than a first
    // press.
    d.update(2.6, Scheme::Buttons, true);
    EXPECT_FLOAT_EQ(d.steer(), -1.0f);
    EXPECT_FALSE(d.held(Key::Left, 2.68));
}

TEST(DriveInput, PedalsGiveThrottleAndBothCancel) {
    struct Case {
        std::vector<Key> keys;
        float throttle;
    };
    // Opposite pedals cancel to 0 instead of the later one winning, and no key at all gives 0 too.
    // Each case gets a fresh DriveInput so that no held key leaks into the next.
    const std::vector<Case> cases = {
        {{Key::Up}, 1.0f}, {{Key::Down}, -1.0f}, {{Key::Up, Key::Down}, 0.0f}, {{}, 0.0f}};
    for (const auto& c : cases) {
        DriveInput d;
        for (Key k : c.keys) d.press(k, 0.0);
        d.update(0.1, Scheme::Tilt, true);
        EXPECT_FLOAT_EQ(d.throttle(), c.throttle) << c.keys.size() << " keys";
    }
}

TEST(DriveInput, NoSteeringWhileTheSchemeShowsNoSteeringControls) {
    for (auto scheme : {Scheme::Buttons, Scheme::Wheel}) {
        DriveInput d;
        d.press(Key::Right, 0.0);
        // The last argument says whether steering controls are shown. With false, a key that is
        // still held at 0.1 must leave the steer at 0.
        d.update(0.1, scheme, false);
        EXPECT_FLOAT_EQ(d.steer(), 0.0f) << static_cast<int>(scheme);
    }
}

TEST(DriveInput, TiltStepsPersistAndStopAtTheLimit) {
    DriveInput d;
    // Every press counts as one step, even 0.01 s apart, so three presses give three steps. Unlike
    // the touch buttons, the angle does not depend on the key still being held: it is unchanged at
    // 10.0.
    for (int i = 0; i < 3; ++i) d.press(Key::Right, 0.01 * i);
    d.update(0.1, Scheme::Tilt, true);
    EXPECT_FLOAT_EQ(d.tiltAngle(), 3 * DriveInput::kTiltStep);
    d.update(10.0, Scheme::Tilt, true);
    EXPECT_FLOAT_EQ(d.steer(), 3 * DriveInput::kTiltStep / DriveInput::kTiltMax) << "the phone stays tilted";
    // Twenty steps left from three steps right would pass the limit, so the angle has to stop at
    // -kTiltMax. The steer is the angle divided by kTiltMax, which makes it exactly -1 there.
    for (int i = 0; i < 20; ++i) d.press(Key::Left, 11.0 + 0.01 * i);
    d.update(11.5, Scheme::Tilt, true);
    EXPECT_FLOAT_EQ(d.tiltAngle(), -DriveInput::kTiltMax);
    EXPECT_FLOAT_EQ(d.steer(), -1.0f);
}

TEST(DriveInput, WheelTurnsInStepsAndCentresItself) {
    DriveInput d;
    d.press(Key::Right, 0.0);
    // Two presses 0.02 s apart add up to two wheel steps. At 0.15 the key still counts as held and
    // the wheel stays put; at 0.5 it is on its way back, and by 2.0 it rests at exactly zero.
    d.press(Key::Right, 0.02);
    d.update(0.05, Scheme::Wheel, true);
    EXPECT_FLOAT_EQ(d.wheelAngle(), 2 * DriveInput::kWheelStep);
    d.update(0.15, Scheme::Wheel, true);
    EXPECT_FLOAT_EQ(d.wheelAngle(), 2 * DriveInput::kWheelStep) << "held: no centring yet";
    d.update(0.5, Scheme::Wheel, true);
    EXPECT_LT(d.wheelAngle(), 2 * DriveInput::kWheelStep);
    d.update(2.0, Scheme::Wheel, true);
    EXPECT_FLOAT_EQ(d.wheelAngle(), 0.0f);
    EXPECT_FLOAT_EQ(d.steer(), 0.0f);
}

// ---- the front-end in process, without a terminal -----------------------------------------------------

class TerminalGameTest : public ::testing::Test {
protected:
    // Well above the 80x24 minimum, so texts that the tests search for have room. Tests of small
    // sizes call paint() or advance() with their own numbers instead of screen().
    static constexpr int kW = 140, kH = 40;

    // The memory store starts empty for each test, so every game begins as a first launch: no
    // coins, reward unclaimed, and nothing left on disk afterwards.
    TerminalGameTest() : app_(std::make_unique<engine::MemoryStore>()), game_(app_, {}) { game_.boot(); }

    // Whole frames of 1/60 s, the fraction cut off: run(0.1) is 6 frames, run(8.5) is 510. No real
    // time passes.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) game_.step(1.0 / 60);
    }
    std::string screen() {
        // Painting does not advance the game, so a test can look as often as it likes between
        // steps.
        game_.paint(canvas_, kW, kH);
        return canvas_.dump();
    }
    // An exact substring search, so the runs of spaces in texts such as "Engine     off" are part
    // of what is checked.
    bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
    void closeAds() {
        // Ads can lie on top of one another, so it closes up to five, giving the game 6 frames
        // after each key to take the ad down. The bound keeps an ad that refuses to close from
        // hanging the test.
        for (int i = 0; i < 5 && app_.ads().onScreen(); ++i) {
            game_.handleKey('x');
            run(0.1);
        }
    }
    // A key, then frames until the screen shows `text` (ads closed as they come up).
    void key(int k, const std::string& text, double timeout = 3.0) {
        // An ad on screen would swallow the key, so ads are closed before it is sent as well as
        // while waiting. The key is sent once; should a new ad take it, the wait runs out and the
        // test fails.
        closeAds();
        game_.handleKey(k);
        for (double t = 0; t < timeout; t += 0.1) {
            run(0.1);
            closeAds();
            if (shows(text)) return;
        }
        // FAIL leaves this helper but not the test that called it, so later steps still run and
        // may fail as well. The first message is the one to read.
        FAIL() << "after key " << keys::name(k) << " the screen does not show '" << text << "':\n"
               << screen();
    }
    void waitFor(const std::string& text, double timeout = 3.0) {
        // The text is looked for before any frame runs, so a text already on screen costs no game
        // time.
        for (double t = 0; t < timeout && !shows(text); t += 0.1) {
            run(0.1);
            closeAds();
        }
        ASSERT_TRUE(shows(text)) << screen();
    }
    void toLevel1() {
        // The launch takes its time before the first menu; after 8.5 s the menu is up under its
        // ads, which waitFor then closes. From there each key names the text that proves the next
        // screen has come, so a changed menu fails at the step that changed.
        run(8.5);
        waitFor("[Enter] Collect 150 coins");
        key(keys::kEnter, "Coins: 150");
        key(keys::kEnter, "Price: 0 coins");
        key(keys::kEnter, "Drive this bus");
        key(keys::kEnter, "Graphics");
        key(keys::kEnter, "Select Mode");
        key('1', "[Enter] Next");
        key(keys::kEnter, "Select Weather");
        key('1', "[Enter] Next");
        key(keys::kEnter, "Select Level");
        // A typed 1 may still become the first digit of a larger number, so the choice can come a
        // little later than the key.
        key('1', "[> 1<]", 2.0);
        // Loading the level takes longer than a change of menu, hence the longer limit. The loop
        // after it gives the HUD up to one more second to show the engine's state.
        key(keys::kEnter, "LEVEL 1", 12.0);
        for (int i = 0; i < 10 && !shows("Engine     off"); ++i) run(0.1);
        ASSERT_TRUE(shows("Engine     off")) << screen();
    }

    // The order matters: game_ is built from app_, so app_ has to be declared first, and it then
    // also outlives game_.
    app::GameApp app_;
    TerminalGame game_;
    Canvas canvas_;
};

TEST_F(TerminalGameTest, ATooSmallTerminalAsksForALargerOne) {
    // One column short of the limit is refused and exactly 80x24 is accepted, so both sides of the
    // boundary are pinned down.
    game_.paint(canvas_, 79, 24);
    EXPECT_NE(canvas_.dump().find("This terminal is 79x24"), std::string::npos);
    EXPECT_NE(canvas_.dump().find("at least 80x24"), std::string::npos);
    game_.paint(canvas_, 80, 24);
    EXPECT_EQ(canvas_.dump().find("This terminal"), std::string::npos) << "80x24 is playable";
    EXPECT_EQ(screen().find("This terminal"), std::string::npos);
}

TEST_F(TerminalGameTest, TheGameStandsStillWhileTheTerminalIsTooSmall) {
    toLevel1();
    // Engine on, belt fastened and gas held give the bus a reason to move, so a clock that kept
    // running would show.
    game_.handleKey('e');
    game_.handleKey('b');
    game_.advance(0.5, kW, kH);
    game_.handleKey(keys::kUp);
    game_.advance(0.1, kW, kH);
    auto& engine = app_.engine();
    const double time = engine.time();
    const uint64_t frame = engine.frame();
    // A full second is offered at 60x20. Time and frame count are compared for exact equality
    // because not even one step may be taken.
    for (int i = 0; i < 60; ++i) game_.advance(1.0 / 60, 60, 20);
    EXPECT_EQ(engine.time(), time) << "the bus drove on unseen";
    EXPECT_EQ(engine.frame(), frame);
    EXPECT_EQ(game_.drive().throttle(), 0.0f) << "held keys are let go while nobody can see the road";
    // One frame's worth of time at a fitting size is enough to move the frame counter again.
    game_.advance(1.0 / 60, kW, kH);
    EXPECT_GT(engine.frame(), frame) << "back to a size that fits: the game goes on";
}

TEST_F(TerminalGameTest, TheTooSmallNoticeWrapsToAnyWidth) {
    for (int width : {20, 12}) {
        // The words are looked for singly because the wrapping may put a line break between any
        // two of them. Each word itself must stay whole, even at 12 columns.
        game_.paint(canvas_, width, 24);
        const std::string dump = canvas_.dump();
        for (const char* word : {"terminal", "least", "80x24", "F10"})
            EXPECT_NE(dump.find(word), std::string::npos) << word << " at width " << width << ":\n" << dump;
    }
}

TEST(TerminalNotices, TheSavesTroublesStayOnScreenUntilTheLogIsOpened) {
    app::GameApp app(std::make_unique<engine::MemoryStore>());
    TerminalGame game(
        app, {60, {"Settings store: could not read /x/settings.db; moved it to /x/settings.db.corrupt-1"}});
    game.boot();
    Canvas canvas;
    auto screen = [&] {
        game.paint(canvas, 140, 40);
        return canvas.dump();
    };
    // Five seconds of frames: the notice must not fade with time, as it has to wait until the
    // player has looked.
    for (int i = 0; i < 300; ++i) game.step(1.0 / 60);
    EXPECT_NE(screen().find("moved it to /x/settings.db.corrupt-1"), std::string::npos) << screen();
    game.handleKey(keys::kF1 + 1);  // F2: the log, with the whole text
    EXPECT_NE(screen().find("moved it to"), std::string::npos);
    // The first F2 opened the log and this one closes it, so the text can no longer come from the
    // log itself. If it were still found, the notice would have stayed.
    game.handleKey(keys::kF1 + 1);
    EXPECT_EQ(screen().find("moved it to"), std::string::npos) << "seen in the log: the notice goes";
}

// A store in memory whose writes fail while `full` is set, keeping them as the save file does.
class FullDiskStore : public engine::MemoryStore {
public:
    // The test flips this to fill or free the pretend disk; calls made after that see the new
    // state.
    bool full = false;
    bool setInt(std::string_view key, int32_t value) override {
        // The value goes into memory first in either case, so the game reads its new value back
        // even while the write is reported as failed. False tells the caller that the change has
        // not been saved.
        MemoryStore::setInt(key, value);
        if (full) {
            pending_.keep(key, value);
            return false;
        }
        pending_.landed(key);
        return true;
    }
    [[nodiscard]] size_t pendingWrites() const override { return pending_.size(); }
    size_t retryPending() override {
        // The callback stands for the write and answers whether it succeeded. Nothing is written
        // in it, since memory has held the value since setInt.
        return pending_.retry([&](std::string_view, int32_t) { return !full; });
    }

private:
    engine::PendingWrites pending_;
};

// While any change waits, the screen says progress is not being saved, even after the log was opened;
// once all are written it says that progress is saved again, without the game having to write.
TEST(TerminalNotices, ProgressNotBeingSavedStaysUntilEveryChangeIsWrittenThenSavedAgain) {
    auto owned = std::make_unique<FullDiskStore>();
    // The reference is taken before the pointer is moved into the app, which owns the store from
    // then on; the test needs it to flip `full` during the game.
    FullDiskStore& store = *owned;
    app::GameApp app(std::move(owned));
    TerminalGame game(app, {60, {}});
    game.boot();
    Canvas canvas;
    auto screen = [&] {
        game.paint(canvas, 140, 40);
        return canvas.dump();
    };
    store.full = true;
    // Two different keys, so the notice has to count 2 waiting changes.
    app.engine().setInt("coin_collect", 150);
    app.engine().setInt("Reward", 1);
    for (int i = 0; i < 60; ++i) game.step(1.0 / 60);
    EXPECT_NE(screen().find("Progress is not being saved: 2 changes wait"), std::string::npos) << screen();
    game.handleKey(keys::kF1 + 1);  // F2 and back: the log does not make it go
    game.handleKey(keys::kF1 + 1);
    EXPECT_NE(screen().find("Progress is not being saved"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("saved again"), std::string::npos);

    store.full = false;
    // 150 frames are 2.5 s, a little more than the retry interval. No setInt is called here, so
    // the pending changes can be written by the retry alone.
    for (int i = 0; i < 150; ++i) game.step(1.0 / 60);  // the frame loop retries within 2 s
    EXPECT_EQ(app.engine().pendingWrites(), 0u);
    EXPECT_EQ(screen().find("Progress is not being saved"), std::string::npos) << screen();
    EXPECT_NE(screen().find("Progress is saved again"), std::string::npos) << screen();
}

TEST_F(TerminalGameTest, AFullScreenAdTakesTheKeysUntilClosed) {
    run(8.5);
    ASSERT_TRUE(app_.ads().onScreen()) << "the app-open ad of the first menu start";
    EXPECT_TRUE(shows("ADVERTISEMENT"));
    // Several ads may be stacked, so the check repeats for each of them: Enter first, which must
    // not reach the reward button below, then x to close the top one. The coins stay at 0 until
    // the last ad is gone, and the same Enter then brings 150.
    while (app_.ads().screenDepth() > 0) {
        game_.handleKey(keys::kEnter);  // not a close key: the reward is not claimed under the ad
        run(0.1);
        EXPECT_EQ(app_.engine().getInt("coin_collect"), 0);
        game_.handleKey('x');
        run(0.1);
    }
    EXPECT_FALSE(shows("ADVERTISEMENT"));
    waitFor("[Enter] Collect 150 coins");
    key(keys::kEnter, "Coins: 150");
}

TEST_F(TerminalGameTest, LevelsAreChosenByTypingTheirNumberAndLockedOnesRefuse) {
    run(8.5);
    waitFor("[Enter] Collect 150 coins");
    key(keys::kEnter, "Coins: 150");
    key(keys::kEnter, "Price: 0 coins");
    key('>', "Price: 2000 coins");
    // Only the claimed 150 coins are there against a price of 2000, so the purchase is refused,
    // and the test steps back to the free bus before going on.
    key('b', "Not enough coins");
    key('<', "Price: 0 coins");
    key(keys::kEnter, "Drive this bus");
    key(keys::kEnter, "Graphics");
    key(keys::kEnter, "Select Mode");
    key('1', "[Enter] Next");
    key(keys::kEnter, "Select Weather");
    key('1', "[Enter] Next");
    // "[# 2#]" is the cell of a locked level and "[  1 ]" that of an open one; a chosen level
    // turns into "[> 1<]".
    key(keys::kEnter, "[# 2#]");
    EXPECT_TRUE(shows("[  1 ]"));

    game_.handleKey('2');  // 2 could still become 20-29: it waits for a second digit
    run(0.5);
    EXPECT_TRUE(shows("Number: 2_"));
    // By now 1.1 s have passed since the digit, and the wait is over: the number is taken as 2. It
    // was still open at 0.5 s.
    run(0.6);
    EXPECT_TRUE(shows("2 is locked"));
    // A refused level must leave no trace in the store, so the key itself has to be absent, not
    // merely 0.
    EXPECT_FALSE(app_.engine().hasKey("levelNumber"));

    game_.handleKey('1');
    // No frames run between the digit and Enter, so the level can't have been taken by the
    // timeout.
    game_.handleKey(keys::kEnter);  // Enter takes the number at once
    run(0.1);
    EXPECT_EQ(app_.engine().getInt("levelNumber"), 1);
    EXPECT_TRUE(shows("[> 1<]"));
}

TEST_F(TerminalGameTest, ArrowsDriveTheBusAndTheCameraKeyChangesTheView) {
    toLevel1();
    key('e', "Engine     running");
    key('b', "Seat belt  fastened");
    // The speed is read from the car itself as well as from the HUD, so a HUD that shows numbers
    // without a moving bus would not pass.
    auto* car = game::LevelManager::instance->player->getComponent<vehicle::CarController>().getOrNull();
    ASSERT_NE(car, nullptr);
    // Sixty rounds of 2 frames make 2 s of driving. Up is sent again in each round because a key
    // counts as held just while its repeats keep coming.
    for (int i = 0; i < 60; ++i) {
        game_.handleKey(keys::kUp);  // a held key repeats
        run(1.0 / 30);
    }
    EXPECT_GT(car->speed(), 5.0f);
    EXPECT_FALSE(shows("Speed       0 km/h"));
    game_.handleKey(keys::kRight);
    run(0.1);
    EXPECT_FLOAT_EQ(car->steer(), 0.0f) << "level 1 shows no steering buttons";

    EXPECT_TRUE(shows("View       top-down, middle"));
    // The camera goes round in a circle of three: middle, close, far and back to middle. Each step
    // waits for the new name, so no press is lost.
    key('c', "View       top-down, close");
    key('c', "View       top-down, far");
    key('c', "View       top-down, middle");
    key('d', "Dashboard");
    EXPECT_TRUE(shows("+- Dashboard -"));
    key('p', "Paused");
    EXPECT_TRUE(shows("[Enter] Resume"));
}

TEST_F(TerminalGameTest, ARestartedLevelStartsWithThePhoneLevel) {
    toLevel1();
    // Under the tilt scheme the angle stays after the keys are released, so without a reset it
    // would carry over into the restarted level.
    vehicle::setMobileControlType(vehicle::MobileControlType::Gyro);
    for (int i = 0; i < 3; ++i) {
        game_.handleKey(keys::kRight);
        run(0.1);
    }
    ASSERT_GT(game_.drive().tiltAngle(), 0.0f);
    key('p', "Paused");
    // The old level is remembered by its id, since its address may be used again by the new one.
    const uint64_t before = game::LevelManager::instance.id();
    game_.handleKey('r');
    // The reloaded level's manager may sit where the last one was freed: it is still a new level.
    for (int i = 0; i < 120 && !(game::LevelManager::instance && game::LevelManager::instance.id() != before);
         ++i)
        run(0.1);
    ASSERT_TRUE(game::LevelManager::instance) << screen();
    ASSERT_NE(game::LevelManager::instance.id(), before);
    // A few more frames let the front-end notice the new level before the angle is checked.
    run(0.1);
    EXPECT_FLOAT_EQ(game_.drive().tiltAngle(), 0.0f);
    vehicle::setMobileControlType(
        vehicle::MobileControlType::TouchButtons);  // global: the next test starts clean
}

TEST_F(TerminalGameTest, EachModeButtonHasItsOwnKeyAndReachesItsOwnMode) {
    run(8.5);
    waitFor("[Enter] Collect 150 coins");
    key(keys::kEnter, "Coins: 150");
    key(keys::kEnter, "Price: 0 coins");
    key(keys::kEnter, "Drive this bus");
    key(keys::kEnter, "Graphics");
    key(keys::kEnter, "Select Mode");
    // The three buttons are listed with their own digits, so key 3 must mean HillMode and not just
    // the first button found.
    EXPECT_TRUE(shows("[1] CityMode  [2] HighwayMode  [3] HillMode")) << screen();
    key('3', "[Enter] Next");
    EXPECT_TRUE(shows("HillMode (*)")) << "the chosen mode is marked";
    EXPECT_FALSE(shows("CityMode (*)"));
    std::vector<std::string> modes;
    for (const auto& e : app_.analytics().events())
        if (e.name == "CityMode" || e.name == "HighwayMode" || e.name == "HillMode") modes.push_back(e.name);
    // Comparing the whole list catches two mistakes at once: a key that presses a different mode,
    // and one that presses a second mode besides its own.
    EXPECT_EQ(modes, std::vector<std::string>{"HillMode"}) << "the third key pressed the third button";
}

TEST_F(TerminalGameTest, HitsFlashOnTheRoadAndTheMenusSayWhatWasEarned) {
    toLevel1();
    auto* manager = game::LevelManager::instance.getOrNull();
    ASSERT_NE(manager, nullptr);
    // Called directly, so the test needs no drive into an obstacle to get a counted hit.
    manager->checkRespawnCount();  // a hit, as an obstacle contact counts it
    run(0.1);
    EXPECT_TRUE(shows("HIT 1 of 3")) << screen();
    // With the 0.1 s already run, this passes the end of the flash. The hit must then be gone from
    // the road but still be counted in the HUD.
    run(LevelView::kHitFlashSeconds);
    EXPECT_FALSE(shows("HIT 1 of 3")) << "the flash passes; the HUD keeps the count";
    EXPECT_TRUE(shows("Hits       1 of 3"));

    auto* finish = app_.engine().scenes().findActiveWithTag("finishline").getOrNull();
    auto* trigger = app_.engine().scenes().find("Bus_Body_Trigger").getOrNull();
    ASSERT_TRUE(finish && trigger);
    // Reports a contact between the bus's trigger and the finish line as if the bus had driven
    // there, which spares the test the whole route.
    app_.engine().physics().injectContact(trigger->getComponent<engine::BoxCollider>(),
                                          finish->getComponent<engine::BoxCollider>());
    waitFor("Level complete", 6.0);
    EXPECT_TRUE(shows("+300 coins")) << screen();
    // The 150 coins of the launch reward plus 300 for the level make 450.
    EXPECT_TRUE(shows("Balance: 450 coins"));
}

TEST_F(TerminalGameTest, TheGarageMarksTheBusInUseAndConfirmsAPurchase) {
    // Set before the menu comes up. The reward adds 150 to make 5150, and bus 2 takes 2000 of
    // that, leaving 3150.
    app_.engine().setInt("coin_collect", 5000);
    run(8.5);
    waitFor("[Enter] Collect 150 coins");
    key(keys::kEnter, "Coins: 5150");
    key(keys::kEnter, "Bus 1 of 4 - IN USE");
    key('>', "Bus 2 of 4 - for sale");
    key('b', "Bought bus 2 for 2000 coins. Coins left: 3150");
    // Buying alone makes the bus "owned". It becomes the one in use when Enter goes on with it,
    // which shows after Escape leads back to the garage.
    EXPECT_TRUE(shows("Bus 2 of 4 - owned")) << screen();
    key(keys::kEnter, "Graphics");
    key(keys::kEscape, "Garage");
    EXPECT_TRUE(shows("Bus 2 of 4 - IN USE")) << screen();
}

TEST_F(TerminalGameTest, An80By24TerminalShowsTheLevelWithItsHudAndButtons) {
    toLevel1();
    // Painted directly, since screen() would use the larger size. All five parts have to fit at
    // once in the smallest allowed terminal.
    game_.paint(canvas_, 80, 24);
    const std::string s = canvas_.dump();
    EXPECT_EQ(s.find("This terminal"), std::string::npos);
    for (const char* part :
         {"LEVEL 1", "Hits       0 of 3", "Engine     off", "[e] Start engine", "[p] Pause"})
        EXPECT_NE(s.find(part), std::string::npos) << part << " missing at 80x24:\n" << s;
}

TEST_F(TerminalGameTest, PAndEscToggleThePauseAndThePausedSidebarOffersNeitherPauseNorGas) {
    toLevel1();
    EXPECT_FALSE(shows("Left/Right steer")) << "level 1 has no steering: " << screen();
    key('e', "Engine     running");
    key('b', "Seat belt  fastened");
    // The gas prompt blinks, so one look can fall into its dark phase. If it is missing, the test
    // runs 0.4 s more and looks once again.
    ASSERT_TRUE(shows(">>> GAS <<<") || (run(0.4), shows(">>> GAS <<<"))) << screen();
    // Both keys have to pause and resume, so each goes through the full round; the second starts
    // from the running level that the first left behind.
    for (int k : {int('p'), keys::kEscape}) {
        SCOPED_TRACE(keys::name(k));
        key(k, "Paused: p or Esc resumes");
        // Three looks 0.35 s apart, because a blinking prompt could be dark in a single one and
        // its absence would then prove nothing.
        for (int i = 0; i < 3; ++i, run(0.35)) {
            const std::string s = screen();
            EXPECT_EQ(s.find("[p] Pause"), std::string::npos) << s;
            EXPECT_EQ(s.find(">>> GAS"), std::string::npos) << s;
        }
        game_.handleKey('e');  // the pause menu covers the HUD's buttons
        run(0.1);
        // Sent with handleKey and not key(), as what counts afterwards is a text that has gone.
        game_.handleKey(k);
        run(0.2);
        EXPECT_FALSE(shows("Paused:")) << screen();
        EXPECT_TRUE(shows("[p] Pause")) << screen();
    }
}

TEST_F(TerminalGameTest, ThePageOfALinkIsNamedNotOpenedAndTheSameMessageDoesNotStack) {
    run(8.5);
    waitFor("[Enter] Collect 150 coins");
    key(keys::kEnter, "Coins: 150");
    key('s', "Settings");
    // The same link is pressed three times, so a message list without merging would show the line
    // three times.
    for (int i = 0; i < 3; ++i) {
        game_.handleKey('v');
        run(0.2);
    }
    const std::string s = screen();
    const std::string said = "Would open URL (no browser here): ";
    ASSERT_NE(s.find(said), std::string::npos) << s;
    // The first and the last occurrence are at the same place just when the text is on screen
    // exactly once.
    EXPECT_EQ(s.find(said), s.rfind(said)) << "said once: " << s;
    EXPECT_EQ(s.find("Opened in the browser"), std::string::npos);
}

TEST_F(TerminalGameTest, TheChoiceScreensSayWhatTheyChangeAndTheLevelsShowTheirWeather) {
    run(8.5);
    waitFor("[Enter] Collect 150 coins");
    key(keys::kEnter, "Coins: 150");
    key(keys::kEnter, "Price: 0 coins");
    key(keys::kEnter, "Drive this bus");
    key(keys::kEnter, "Graphics");
    EXPECT_TRUE(shows("A terminal has one look")) << screen();
    // A terminal has no quality levels to offer, so the usual choices and their Apply button must
    // not appear.
    EXPECT_FALSE(shows("Medium"));
    EXPECT_FALSE(shows("Apply"));
    key(keys::kEnter, "Select Mode");
    key('1', "[Enter] Next");
    key(keys::kEnter, "Select Weather");
    EXPECT_TRUE(shows("this changes none")) << screen();
    key('2', "[Enter] Next");
    EXPECT_TRUE(shows("(*)")) << "the chosen weather is marked: " << screen();
    key(keys::kEnter, "Select Level");
    // Level 2 is a night level in rain, 22 a dry night, 3 a day (the level tables).
    for (const char* cell : {"[# 2#]~", "[#22#]*", "[# 3#] "})
        EXPECT_TRUE(shows(cell)) << cell << "\n" << screen();
}

// ---- the level as painted from a frame made by hand -----------------------------------------------------

class LevelPaint : public ::testing::Test {
protected:
    static constexpr int kW = 140, kH = 40;
    LevelPaint() {
        // The least a frame needs for the level view to draw a bus in play. No game runs behind
        // it, so each test sets just the fields it is about.
        frame.screen = view::Screen::Level;
        frame.bus.inPlay = true;
        frame.bus.visible = true;
        frame.bus.level = 0;  // no level plan: the map is grass, so what an object adds stands out
    }
    std::string paint() {
        std::vector<HitArea> hits;
        const std::function<void(const view::Button&)> press = [](const view::Button&) {};
        // These values are the same for each paint, and the press callback does nothing, so two
        // paints differ only through what the test changed in the frame.
        PaintContext ctx{canvas, frame, hits, press, 0.0, 0};
        DriveInput drive;
        // Clears the canvas to a fixed size, which makes the dumps of two paints comparable
        // character by character.
        canvas.reset(kW, kH);
        LevelView().paint(ctx, 0, 0, kW, kH, drive);
        return canvas.dump();
    }
    // The HUD's pause button and, when `paused`, the pause menu with its resume button.
    void hud(bool paused) {
        // The indices 0 used for the button's panel and the item assume empty lists, so the frame
        // must hold no panels or buttons when this is called.
        frame.panels.push_back({"HUD", "", "", -1});
        frame.buttons.push_back({});
        auto& pause = frame.buttons.back();
        pause.op = pause.name = "OnPauseClick";
        pause.caption = "Pause";
        pause.key = 'p';
        pause.keyName = "p";
        // While paused the button is still in the frame but covered and not pressable, which is
        // the state the sidebar has to respect.
        pause.pressable = !paused;
        pause.covered = paused;
        pause.panel = 0;
        frame.items.push_back({view::UiItem::Kind::Button, 0, 0});
        if (paused) frame.panels.push_back({"pauseMenu", "", "Paused", -1});
    }
    // The glyphs an object adds to the bare map.
    std::set<char> glyphsOf(const view::WorldObject& o) {
        // The object is painted alone against the same map without it. Cells that did not change,
        // or changed to a space, don't count as its glyphs. The object stays in the world
        // afterwards, so later steps that need an empty map clear it.
        frame.world.clear();
        const std::string bare = paint();
        frame.world.push_back(o);
        const std::string with = paint();
        std::set<char> out;
        for (size_t i = 0; i < with.size(); ++i)
            if (with[i] != bare[i] && with[i] != ' ') out.insert(with[i]);
        return out;
    }
    view::Frame frame;
    Canvas canvas;
};

TEST_F(LevelPaint, EveryMapSymbolMeansOneThingAndTheHelpExplainsIt) {
    using view::Kind;
    struct Thing {
        const char* meaning;
        Kind kind;
        const char* name;
        glm::vec3 size;
    };
    // Objects with a real footprint and objects of size zero are both tried, as they may be drawn
    // in different ways.
    const glm::vec3 box{4.0f, 1.0f, 4.0f}, point{0.0f};
    // The first column is the meaning, not the kind: Tree and Lamp are both "scenery" and may
    // share a glyph, while the four movers each have to be told apart by name.
    const Thing things[] = {{"obstacle", Kind::Obstacle, "Cone", box},
                            {"finish", Kind::FinishLine, "Finish", box},
                            {"cut-scene", Kind::CutSceneTrigger, "AnimTrigger", box},
                            {"animation trigger", Kind::AnimateTrigger, "AnimateTrigger", box},
                            {"kerb", Kind::Barrier, "Kerb", box},
                            {"walker", Kind::Walker, "walker", box},
                            {"scenery", Kind::Scenery, "Tree", box},
                            {"scenery", Kind::Scenery, "Lamp", point},
                            {"car", Kind::Mover, "Car", point},
                            {"windmill", Kind::Mover, "windmill", point},
                            {"blades", Kind::Mover, "blades", point},
                            {"cubes", Kind::Mover, "cubes", point},
                            {"animated prop", Kind::Scenery, "AnimatedProp", point}};
    std::map<char, std::string> meaningOf;
    auto claim = [&](char glyph, const std::string& meaning) {
        // The first use of a glyph records its meaning, and a later use has to agree. If Cone and
        // Kerb were both drawn with the same character, the second claim would fail and name both.
        auto [at, fresh] = meaningOf.emplace(glyph, meaning);
        EXPECT_TRUE(fresh || at->second == meaning)
            << "'" << glyph << "' is " << at->second << " and " << meaning;
    };
    for (const auto& t : things) {
        view::WorldObject o;
        o.kind = t.kind;
        o.name = t.name;
        o.position = {6.0f, 0.0f, 10.0f};
        o.size = t.size;
        const auto glyphs = glyphsOf(o);
        // An object that leaves no mark on the map would pass the uniqueness check without being
        // tested, so it has to show at least one glyph.
        EXPECT_FALSE(glyphs.empty()) << t.meaning;
        for (char g : glyphs) claim(g, t.meaning);
    }
    view::WorldObject body;
    body.kind = Kind::Bus;
    body.size = {2.5f, 3.0f, 10.0f};
    for (char g : glyphsOf(body)) claim(g, "bus");
    frame.world.clear();
    frame.sky.rain = true;
    const std::string bare = [&] {
        frame.sky.rain = false;
        return paint();
    }();
    frame.sky.rain = true;
    // Rain is no object in the world, so its glyphs are found by painting the same empty map dry
    // and then wet and taking the cells that differ.
    const std::string rained = paint();
    for (size_t i = 0; i < rained.size(); ++i)
        if (rained[i] != bare[i] && rained[i] != ' ') claim(rained[i], "rain");

    // F1's legend names each of them.
    app::GameApp app(std::make_unique<engine::MemoryStore>());
    // The help screen is painted by a real game, since the hand-made frame has no help of its own.
    TerminalGame game(app, {});
    game.boot();
    game.handleKey(keys::kF1);
    Canvas help;
    game.paint(help, kW, kH);
    // The search starts at the map's heading, so a letter in the key list above it can't pass for
    // a map entry. If the heading were missing, substr would throw and the test fail.
    const std::string legend = help.dump().substr(help.dump().find("Map (seen from above)"));
    for (const auto& [glyph, meaning] : meaningOf) {
        // An entry is the glyph followed by a space. Because meaningOf was filled from what was
        // really painted, a new symbol without a legend line is caught here.
        const std::string entry = std::string(1, glyph) + " ";
        EXPECT_NE(legend.find(entry), std::string::npos)
            << "'" << glyph << "' (" << meaning << ") has no entry";
    }
}

TEST_F(LevelPaint, TheFadeDimsTheWholeRoadEvenlyAndKeepsTheBusWhole) {
    view::WorldObject body;
    body.kind = view::Kind::Bus;
    body.size = {2.5f, 3.0f, 10.0f};
    frame.world.push_back(body);
    const std::string before = paint();
    frame.panels.push_back({"fadepanel", "", "", -1});
    const std::string faded = paint();
    // 140 - 38 - 1 leaves 101 columns for the map, 0 to 100. The rest of the row is not checked,
    // as the fade applies to the road.
    const int mapW = kW - 38 - 1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < mapW; ++x) {
            EXPECT_EQ(canvas.at(x, y).style, Style::Dim) << x << "," << y;
            // A dumped row is kW characters and a line break, so x 3 on row 2 is at 2 * 141 + 3 =
            // 285. The fade may change the style of a cell but not its character, or the bus would
            // lose parts of its shape.
            EXPECT_EQ(canvas.at(x, y).ch, before[static_cast<size_t>(y * (kW + 1) + x)]) << x << "," << y;
        }
}

TEST_F(LevelPaint, ACutSceneShowsLetterboxBarsACaptionAndIdlePedals) {
    frame.controls.gasCalling = true;
    // First proves that the prompt is painted with these settings, so its absence during the
    // cut-scene means something.
    EXPECT_NE(paint().find(">>> GAS <<<"), std::string::npos);
    frame.cutScene = true;
    const std::string s = paint();
    EXPECT_NE(s.find("Cut-scene: the bus waits a moment"), std::string::npos) << s;
    EXPECT_EQ(s.find(">>> GAS <<<"), std::string::npos) << s;
    // The top and bottom rows have to be blank for the letterbox; the first 20 columns stand for
    // the whole bar.
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(canvas.at(x, 0).ch, ' ');
        EXPECT_EQ(canvas.at(x, kH - 1).ch, ' ');
    }
}

TEST_F(LevelPaint, TheSidebarTellsThePauseTheHitLabelAndSteeringAsTheyAre) {
    hud(false);
    frame.controls.gasCalling = true;
    std::string s = paint();
    EXPECT_NE(s.find("[p] Pause"), std::string::npos) << s;
    EXPECT_NE(s.find(">>> GAS <<<"), std::string::npos) << s;

    // hud() fills the lists from index 0, so the frame starts over and gets its basic fields again
    // before the paused case.
    frame = {};
    frame.screen = view::Screen::Level;
    frame.bus.inPlay = frame.bus.visible = true;
    hud(true);
    frame.controls.gasCalling = true;
    s = paint();
    EXPECT_EQ(s.find("[p] Pause"), std::string::npos) << s;
    EXPECT_EQ(s.find(">>> GAS"), std::string::npos) << s;
    EXPECT_NE(s.find("Paused: p or Esc resumes"), std::string::npos) << s;

    // After the third hit the counter is back at 0 while the label keeps 3.
    frame.bus.hits = 0;
    // Label and counter disagree on purpose: the sidebar has to show the label's 3, not the
    // counter's 0.
    frame.texts.push_back({"HitsCout", "", "3", false, 0});
    EXPECT_NE(paint().find("Hits       3 of 3"), std::string::npos);

    struct Steering {
        bool steering, levelSteers, says;
    };
    // The note depends on the level and not on the moment. With steering off for now on a level
    // that does steer, the second case, it must stay away; it belongs to the third, where the
    // level never steers.
    for (const auto& c :
         {Steering{true, true, false}, Steering{false, true, false}, Steering{false, false, true}}) {
        frame.controls.steering = c.steering;
        frame.controls.levelSteers = c.levelSteers;
        EXPECT_EQ(paint().find("no steering on this level") != std::string::npos, c.says)
            << c.steering << c.levelSteers;
    }
}

// ---- the real binary in a real terminal ---------------------------------------------------------------

bool haveTmux() {
    // The shell returns a non-zero status when the command is missing, so this also answers for a
    // machine without tmux.
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    // Inside single quotes the shell takes everything literally except the quote itself, which is
    // written by closing, escaping and reopening. The text it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One tmux server of its own (so nothing of the user's is touched) with one window of fixed size.
class Tmux {
public:
    explicit Tmux(std::string socket) : socket_(std::move(socket)) {}
    // Ends the server together with whatever still runs in it, so a failed test leaves no game
    // behind.
    ~Tmux() { (void)std::system((base() + " kill-server >/dev/null 2>&1").c_str()); }

    bool start(const std::string& command, int w, int h) {
        // The window runs the command, prints its exit code and then sleeps. Without the sleep the
        // session would end with the game, and neither the code nor the last screen could be read.
        // Quoting makes the whole line a single argument for tmux.
        std::string cmd = base() + " new-session -d -s game -x " + std::to_string(w) + " -y " +
                          std::to_string(h) + " " + shellQuote(command + "; echo EXIT=$?; sleep 30");
        // True means that tmux opened the session, not that the game started well; that shows on
        // the screen.
        return std::system(cmd.c_str()) == 0;
    }
    // Frees the session name, so that start() can be called again on the same object.
    void stop() { (void)std::system((base() + " kill-session -t game >/dev/null 2>&1").c_str()); }
    void resize(int w, int h) {
        (void)std::system(
            (base() + " resize-window -t game -x " + std::to_string(w) + " -y " + std::to_string(h)).c_str());
    }
    // The text goes through the shell unquoted, so several keys can be given at once, but a caller
    // has to quote characters the shell would act on, as in "'>'".
    void keys(const std::string& keys) { (void)std::system((base() + " send-keys -t game " + keys).c_str()); }
    std::string capture() {
        std::string out;
        // Reads the visible pane as plain text, without colours. If tmux can't be run or has no
        // such session, the result is empty, and the polling callers simply try again.
        FILE* p = popen((base() + " capture-pane -p -t game 2>/dev/null").c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }

private:
    // A socket of its own keeps the server apart from others, and the empty configuration keeps
    // personal key bindings and status settings from changing the result.
    std::string base() const { return "tmux -L " + socket_ + " -f /dev/null"; }
    std::string socket_;
};

class RealTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here ends SetUp and the test body does not run, so a machine without tmux or
        // without the built game reports a skip instead of a failure.
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
        binary_ = BUSGAME_BIN;
        if (!std::filesystem::exists(binary_)) GTEST_SKIP() << "no game binary at " << binary_;
        // The process id in the folder and socket names keeps test processes that run at the same
        // time out of each other's way.
        dir_ = std::filesystem::temp_directory_path() / ("busgame-terminal-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        tmux_ = std::make_unique<Tmux>("busgame-test-" + std::to_string(getpid()));
    }
    void TearDown() override {
        // The server goes first, since a game that is still running has its save in the folder
        // removed next. After a skip the pointer is null and the path is empty.
        tmux_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void startGame() {
        ASSERT_TRUE(tmux_->start(binary_.string() + " play --store " + (dir_ / "save.db").string(), 140, 40));
    }
    // Polls the screen until it shows `text`, closing full-screen ads as a player would; returns the screen.
    std::string waitFor(const std::string& text, double timeout = 5.0) {
        // Real seconds here, on a clock that does not jump when the system time is set. The screen
        // is read about every 100 ms until then.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        std::string s;
        while (std::chrono::steady_clock::now() < end) {
            s = tmux_->capture();
            if (s.find(text) != std::string::npos) return s;
            if (s.find("ADVERTISEMENT") != std::string::npos) tmux_->keys("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A non-fatal failure, because a fatal one can't be used in a function that returns a
        // value. The test goes on with the last screen seen.
        ADD_FAILURE() << "the screen never showed '" << text << "':\n" << s;
        return s;
    }
    // From the chosen bus through graphics, the first mode and the first weather to the level list, whose
    // screen it returns.
    std::string toLevelList() {
        press("Enter", "Graphics");
        press("Enter", "Select Mode");
        press("1", "[Enter] Next");
        press("Enter", "Select Weather");
        press("1", "[Enter] Next");
        return press("Enter", "Select Level");
    }
    // Sends a key, then waits for the screen it leads to. An ad can come up just before the key arrives and
    // take it, as on a phone: then the ad is closed and the key sent again.
    std::string press(const std::string& key, const std::string& text, double timeout = 5.0) {
        // One deadline covers all the attempts together, so resending does not lengthen the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        std::string s;
        for (int attempt = 0; attempt < 4; ++attempt) {
            tmux_->keys(key);
            bool adSeen = false;
            // Once an ad was seen, this attempt ends 2 s after its key and the key is sent again.
            // Without an ad the loop keeps waiting until the overall deadline: with 5 s and no ad,
            // one key gets the full 5 s.
            const auto retry = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < end &&
                   (!adSeen || std::chrono::steady_clock::now() < retry)) {
                s = tmux_->capture();
                if (s.find(text) != std::string::npos) return s;
                if (s.find("ADVERTISEMENT") != std::string::npos) {
                    adSeen = true;
                    tmux_->keys("x");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // No ad means that the key did arrive. Sending it again could press a button on the
            // next screen, so the helper gives up here.
            if (!adSeen) break;
        }
        ADD_FAILURE() << "after " << key << " the screen never showed '" << text << "':\n" << s;
        return s;
    }

    std::filesystem::path binary_, dir_;
    std::unique_ptr<Tmux> tmux_;
};

TEST_F(RealTerminal, PlaysFromTheSplashIntoLevelOneAndKeepsTheCoins) {
    startGame();
    waitFor("Loading...");
    waitFor("Collect 150 coins", 15.0);
    std::string s = press("Enter", "Coins: 150");
    EXPECT_NE(s.find("[Enter] Play"), std::string::npos);

    press("Enter", "Price: 0 coins");
    // The inner quotes are for the shell, which would otherwise take > as a redirection.
    s = press("'>'", "Price: 2000 coins");
    EXPECT_NE(s.find("[b] Buy"), std::string::npos);
    press("b", "Not enough coins");
    press("'<'", "[Enter] Choose");
    press("Enter", "Drive this bus");
    s = toLevelList();
    EXPECT_NE(s.find("[  1 ]"), std::string::npos);
    EXPECT_NE(s.find("[# 2#]"), std::string::npos) << "level 2 is locked";
    press("1", "[> 1<]");
    press("Enter", "Loading");
    // The level loads in real time, with ads in between, hence the long limit. The engine line
    // follows once the HUD is up.
    s = waitFor("LEVEL 1", 20.0);
    s = waitFor("Engine     off");
    EXPECT_NE(s.find("Hits       0 of 3"), std::string::npos);
    EXPECT_NE(s.find("[e] Start engine"), std::string::npos);

    s = press("e", "Engine     running");
    EXPECT_NE(s.find("Seat belt  not fastened"), std::string::npos);
    s = press("b", "Seat belt  fastened");
    EXPECT_NE(s.find("Controls: buttons"), std::string::npos);

    // The save file carries the coins and the claimed reward into the next start.
    press("F10", "EXIT=0");
    tmux_->stop();
    // With no subcommand, on a terminal, the game is played.
    ASSERT_TRUE(tmux_->start(binary_.string() + " --store " + (dir_ / "save.db").string(), 140, 40));
    // The second start must go straight to Play: the coins are there, and the reward is no longer
    // offered because its claim was saved too.
    s = waitFor("[Enter] Play", 15.0);
    EXPECT_NE(s.find("Coins: 150"), std::string::npos);
    EXPECT_EQ(s.find("Collect 150 coins"), std::string::npos);
}

TEST_F(RealTerminal, CtrlBackslashGivesTheTerminalBack) {
    startGame();
    waitFor("Loading...");
    tmux_->keys("C-\\\\");
    const std::string s = waitFor("EXIT=");
    // That key normally raises SIGQUIT, and a shell reports a program killed by it as 131. A 0
    // shows that the game ended in its own way, with the chance to restore the screen.
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
    EXPECT_EQ(s.find("Loading..."), std::string::npos) << "the game's screen was left up:\n" << s;
}

TEST_F(RealTerminal, AskForALargerTerminalAndRedrawWhenResized) {
    ASSERT_TRUE(tmux_->start(binary_.string() + " play --store " + (dir_ / "save.db").string(), 70, 20));
    // 70x20 is too small in both directions, so the game waits. That is why the splash is still to
    // be seen after the resize: no game time has passed.
    waitFor("Please make it at least 80x24");
    // The default size of most terminals is enough to play.
    tmux_->resize(80, 24);
    waitFor("Loading...");
    waitFor("Collect 150 coins", 15.0);
    press("Enter", "Coins: 150");
}

std::vector<std::string> lines(const std::filesystem::path& p) {
    std::vector<std::string> out;
    // A file that can't be opened gives an empty list, so callers have to check the size before
    // they compare.
    std::ifstream f(p);
    for (std::string line; std::getline(f, line);) out.push_back(line);
    return out;
}

// A game played in a real terminal and recorded, from a save that already holds progress, replays headless
// to the live game's own trace, line for line.
TEST_F(RealTerminal, ARecordedGameReplaysToTheLiveTraceLineForLine) {
    const auto save = dir_ / "save.db", script = dir_ / "game.script", live = dir_ / "live.trace",
               seed = dir_ / "seed.script";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the game reads it. LevelPlayed 3 opens level 4, which the test plays later.
    std::ofstream(seed) << "set coin_collect 2500\nset LevelPlayed 3\n";
    ASSERT_EQ(std::system((binary_.string() + " script " + seed.string() + " --store " + save.string() +
                           " >/dev/null")
                              .c_str()),
              0);
    ASSERT_TRUE(tmux_->start(binary_.string() + " play --store " + save.string() + " --record " +
                                 script.string() + " --trace " + live.string(),
                             140, 40));
    waitFor("Collect 150 coins", 15.0);
    // 2500 coins from the seeded save plus the 150 of the reward.
    press("Enter", "Coins: 2650");
    press("Enter", "Price: 0 coins");
    press("Enter", "Drive this bus");
    toLevelList();
    press("4", "[> 4<]");
    press("Enter", "Loading");
    waitFor("Engine     off", 20.0);
    press("e", "Engine     running");
    press("b", "Seat belt  fastened");
    for (const char* key : {"Up", "Up", "Up", "Left", "Up", "Right", "Up", "Up"}) {
        // The pauses spread the keys over many frames, so the recording holds changes of the
        // controls at different times and not one burst.
        tmux_->keys(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    tmux_->keys("F4");
    // The exit is awaited before the files are read, so that script and trace are complete.
    press("F10", "EXIT=0");

    const auto recorded = lines(script);
    auto has = [&](const std::string& prefix) {
        // rfind with start 0 can match just at the beginning of a line, which makes it a prefix
        // test.
        return std::any_of(recorded.begin(), recorded.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    // The progress from the save has to be in the recording itself, because the replay below is
    // given no store.
    EXPECT_TRUE(has("set coin_collect 2500"));
    EXPECT_TRUE(has("press selectLevel 4"));
    EXPECT_TRUE(has("drive 1 0"));
    EXPECT_TRUE(has("network off"));

    const auto replayPath = dir_ / "replay.trace";
    ASSERT_EQ(
        std::system((binary_.string() + " script " + script.string() + " > " + replayPath.string()).c_str()),
        0);
    const auto was = lines(live), now = lines(replayPath);
    // Two empty traces would be equal, so the live one has to have a real length first.
    ASSERT_GT(was.size(), 100u);
    // Comparing the shared part first stops at the earliest line that differs, which is where to
    // look for the cause. The lengths are checked afterwards, for a trace that merely ends early.
    for (size_t i = 0; i < std::min(was.size(), now.size()); ++i)
        ASSERT_EQ(now[i], was[i]) << "the replay parts from the live game at line " << i + 1;
    EXPECT_EQ(now.size(), was.size());
}

}  // namespace
}  // namespace terminal
