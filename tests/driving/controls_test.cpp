/*
 * Checks how the choice between buttons, tilt and steering wheel is stored, restored at scene
 * start and shown on screen. ControlsScene seeds the stored keys and lays out the scheme objects,
 * and the first frame then runs the restore. The tests compare three results that must agree: the
 * keys written in order, the six objects showing, and the control type held by the vehicle
 * package. That type is shared by the whole process, so tests that rely on its earlier value set
 * it before the first frame.
 */
#include "driving/controls.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "driving_world.h"
#include "platform/engine/missing_reference.h"
#include "platform/engine/time.h"

using engine::Ref;
using vehicle::MobileControlType;

namespace {

using Writes = std::vector<std::pair<std::string, int>>;
// btn, steering, tilt, btn1, steering1, tilt1
using Shown = std::array<bool, 6>;

// The laid-out state, which a test expects when nothing has been switched.
constexpr Shown kAll{true, true, true, true, true, true};
constexpr Shown kButtons{true, false, false, true, false, false};
constexpr Shown kTilt{false, false, true, false, false, true};
// In each scheme an object and its partner with the suffix 1 are switched together, so positions 0
// to 2 repeat in 3 to 5.
constexpr Shown kWheel{false, true, false, false, true, false};

// A Controls whose six scheme objects are all laid out active, so a restore that switches nothing shows.
struct ControlsScene {
    drivingtest::World w;
    Ref<game::Controls> controls;

    explicit ControlsScene(const Writes& stored = {}, bool withSteering = true) {
        // Seeding goes straight to the store, so these values do not appear in w.writes, which the
        // tests compare with what the component itself writes. It has to happen before the first
        // frame, when the restore reads them.
        for (const auto& [k, v] : stored) w.engine.store().setInt(k, v);
        w.load([&](engine::Scene& s) {
            auto c = s.root("holder")->addComponent<game::Controls>();
            c->btn = s.root("btn");
            // Without it the ref stays empty, which is how a test gets a missing group.
            if (withSteering) c->steering = s.root("steering");
            c->tilt = s.root("tilt");
            c->btn1 = s.root("btn1");
            c->steering1 = s.root("steering1");
            c->tilt1 = s.root("tilt1");
            for (auto* hand : {&c->leftHandBtn, &c->Right_handBtn}) {
                *hand = s.root("hand");
                (*hand)->addChild("label");
                (*hand)->addChild("mark");
            }
            c->settingpanel = s.root("settingpanel");
            controls = c;
        });
    }
    [[nodiscard]] Shown shown() const {
        // The alive() test comes first so that a missing object counts as not shown and is never
        // dereferenced.
        auto on = [](const Ref<engine::SceneObject>& o) { return o.alive() && o->activeSelf(); };
        const auto& c = *controls;
        return {on(c.btn), on(c.steering), on(c.tilt), on(c.btn1), on(c.steering1), on(c.tilt1)};
    }
    // The mark is child 1 of each hand button, after the label; the left hand comes first in the
    // result.
    [[nodiscard]] std::array<bool, 2> marks() const {
        return {controls->leftHandBtn->child(1)->activeSelf(),
                controls->Right_handBtn->child(1)->activeSelf()};
    }
};

TEST(Controls, FirstStartWritesOnlyTheButtonsDefaultAndSwitchesNothing) {
    ControlsScene cs;
    // Buttons are the default, so Gyro as the earlier value would give away a first start that
    // applied its default instead of just storing it.
    vehicle::setMobileControlType(MobileControlType::Gyro);
    EXPECT_FALSE(game::Controls::instance.alive()) << "set at scene start, not at creation";
    cs.w.frames(1);
    EXPECT_EQ(game::Controls::instance, cs.controls);
    // One key is written on a first start; the other two are left absent, not set to 0.
    EXPECT_EQ(cs.w.writes, (Writes{{"btns", 1}}));
    EXPECT_EQ(cs.shown(), kAll);
    EXPECT_EQ(vehicle::mobileControlType(), MobileControlType::Gyro);
}

TEST(Controls, RestoreTakesTiltThenButtonsThenWheelAndNothingWhenNoneIsOne) {
    struct Case {
        const char* name;
        Writes stored;
        Writes written;
        Shown shown;
        MobileControlType type;
    };
    // In each case that applies a scheme, its key is written first as 1 and then the other two as
    // 0, even where they already hold that value. The comparison is with exactly 1: in the last
    // case tilt holds 2 and is not taken.
    const std::vector<Case> cases = {
        {"the stored first-start default",
         {{"btns", 1}},
         {{"btns", 1}, {"tilt", 0}, {"steering", 0}},
         kButtons,
         MobileControlType::TouchButtons},
        {"all three at 1: tilt wins",
         {{"btns", 1}, {"tilt", 1}, {"steering", 1}},
         {{"tilt", 1}, {"btns", 0}, {"steering", 0}},
         kTilt,
         MobileControlType::Gyro},
        {"buttons and wheel: buttons win",
         {{"steering", 1}, {"btns", 1}},
         {{"btns", 1}, {"tilt", 0}, {"steering", 0}},
         kButtons,
         MobileControlType::TouchButtons},
        {"wheel alone",
         {{"steering", 1}, {"tilt", 0}},
         {{"steering", 1}, {"btns", 0}, {"tilt", 0}},
         kWheel,
         MobileControlType::SteeringWheel},
        // Gyro is what the package held before: nothing is applied, nothing written.
        {"keys exist, none at 1",
         {{"btns", 0}, {"tilt", 2}, {"steering", 0}},
         {},
         kAll,
         MobileControlType::Gyro},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsScene cs(c.stored);
        // The scene is loaded but the restore waits for the first frame, so this is still the
        // value from before it.
        vehicle::setMobileControlType(MobileControlType::Gyro);
        cs.w.frames(1);
        EXPECT_EQ(cs.w.writes, c.written);
        EXPECT_EQ(cs.shown(), c.shown);
        EXPECT_EQ(vehicle::mobileControlType(), c.type);
    }
}

TEST(Controls, EveryChoiceLeavesExactlyOneKeyAtOneAndOnlyItsSchemeShowing) {
    ControlsScene cs;
    cs.w.frames(1);
    struct Step {
        void (game::Controls::*op)();
        const char* key;
        Shown shown;
        MobileControlType type;
    };
    // The steps visit each scheme, repeat tilt once and come back to steering, so the result must
    // not depend on which scheme was active before.
    const std::vector<Step> steps = {
        {&game::Controls::selectSteering, "steering", kWheel, MobileControlType::SteeringWheel},
        {&game::Controls::selectTilt, "tilt", kTilt, MobileControlType::Gyro},
        {&game::Controls::selectTilt, "tilt", kTilt, MobileControlType::Gyro},  // the same choice again
        {&game::Controls::selectBtns, "btns", kButtons, MobileControlType::TouchButtons},
        {&game::Controls::selectSteering, "steering", kWheel, MobileControlType::SteeringWheel},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        // Drops the writes of the scene start and of earlier steps, leaving those of this choice.
        cs.w.writes.clear();
        ((*cs.controls).*s.op)();
        // front() below needs at least one entry, so a wrong count ends the test here.
        ASSERT_EQ(cs.w.writes.size(), 3u);
        EXPECT_EQ(cs.w.writes.front(), (std::pair<std::string, int>{s.key, 1})) << "the chosen key first";
        // The three values are added up: a sum of 1 together with a 1 under the chosen key rules
        // out a second scheme left on.
        int ones = 0;
        for (const char* k : {"btns", "tilt", "steering"}) ones += cs.w.engine.getInt(k);
        EXPECT_EQ(ones, 1);
        EXPECT_EQ(cs.w.engine.getInt(s.key), 1);
        EXPECT_EQ(cs.shown(), s.shown);
        EXPECT_EQ(vehicle::mobileControlType(), s.type);
    }
}

TEST(Controls, AMissingGroupStopsTheSwitchingButKeysAndControlTypeStaySet) {
    // The stored buttons choice makes the first frame run a restore that reaches the missing
    // steering object.
    ControlsScene cs({{"btns", 1}}, /*withSteering=*/false);
    cs.w.frames(1);  // the restore itself fails at steering: the dispatcher logs it, the game goes on
    EXPECT_EQ(cs.w.failures(), 1u);
    // Called directly, the method passes its exception to the caller; during the frame the
    // dispatcher caught it and counted one failure. Keys and control type are set before the
    // objects are switched, so the choice holds although the screen is only partly updated.
    EXPECT_THROW(cs.controls->selectTilt(), engine::MissingReference);
    EXPECT_EQ(cs.w.engine.getInt("tilt"), 1);
    EXPECT_EQ(vehicle::mobileControlType(), MobileControlType::Gyro);
    // btn was switched off before the failing step; the rest keep their laid-out state.
    EXPECT_EQ(cs.shown(), (Shown{false, false, true, true, true, true}));
}

TEST(Controls, HandMarksFollowTheLastOptionAndBackAlwaysRestoresTimeScale) {
    ControlsScene cs;
    cs.w.frames(1);
    // Calling each option twice shows that it sets the marks rather than toggling them: a toggle
    // would be back where it began after the second call.
    cs.controls->lefthandControl();
    cs.controls->lefthandControl();
    EXPECT_EQ(cs.marks(), (std::array<bool, 2>{true, false}));
    cs.controls->OffBtn();
    cs.controls->OffBtn();
    EXPECT_EQ(cs.marks(), (std::array<bool, 2>{false, true}));
    // The single write is the buttons default from the first start.
    EXPECT_EQ(cs.w.writes.size(), 1u) << "the marks are not stored";

    for (int k = 0; k < 2; ++k) {  // the second time the panel is already closed
        // Time is stopped again before each round, so the second one shows that Back sets the
        // scale to 1 even when there is no open panel to close.
        engine::Time::setTimeScale(0.0f);
        cs.controls->Back();
        EXPECT_FALSE(cs.controls->settingpanel->activeSelf());
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    }
}

}  // namespace
