/*
 * Drives a loaded level through contacts with tagged objects and checks what each contact counts,
 * logs, shows and freezes. A test loads a level, starts the bus, then delivers contacts either
 * directly through contact() or by moving the bus onto an object and ticking a frame. run() lets
 * game time pass between the steps. The collision count, the log and the stored coins carry over
 * from one contact to the next, so the spacing of the waits decides whether a later contact takes
 * effect.
 */
#include <gtest/gtest.h>

#include "driving/camera_change.h"
#include "level/level_scene_fixture.h"
#include "platform/engine/animator.h"

namespace leveltest {
namespace {

using Contacts = LevelScene;

// The finish line is met inside the same five-second window in which the second obstacle is
// dropped, so the window must hold back obstacles only and not every contact.
TEST_F(Contacts, AnObstacleWithinFiveSecondsOfACountedHitIsIgnoredButTheFinishLineIsHandled) {
    load(10);
    startBus();
    contact("GameOver");
    run(2.0);
    contact("GameOver");
    EXPECT_EQ(level().collisionCount, 1);
    EXPECT_EQ(logged("GameOver"), 1);
    EXPECT_FALSE(level().hitSound->activeSelf());
    contact("finishline");
    EXPECT_EQ(logged("Finsish"), 1);
    EXPECT_TRUE(busFrozen());
    EXPECT_TRUE(active("compsound"));
    EXPECT_FALSE(active("Controls"));
}

// The window runs from the counted hit, not from the ignored one. The contact at 4.9 s is dropped
// and the one at 5.1 s counts; had the dropped contact restarted the window, the last one would
// come only 0.2 s into it and the count would stay at 1.
TEST_F(Contacts, ObstaclesCountAgainFiveSecondsAfterAHit) {
    load(10);
    startBus();
    contact("GameOver");
    run(4.9);
    contact("GameOver");
    EXPECT_EQ(level().collisionCount, 1);
    run(0.2);
    contact("GameOver");
    EXPECT_EQ(level().collisionCount, 2);
}

class CaseOfTag : public LevelScene, public ::testing::WithParamInterface<const char*> {};

TEST_P(CaseOfTag, ATagDifferingOnlyInLetterCaseIsNotHandled) {
    load(10);
    startBus();
    auto obstacle = tagged("GameOver");
    // Retagging an obstacle that normally counts leaves the letter case as the only difference, so
    // the missing reaction can be put down to the tag.
    obstacle->setTag(GetParam());
    contact(obstacle);
    // Longer than the roughly 3.1 s a finish line needs to open its menu, so a delayed reaction
    // would show up as well.
    run(3.5);
    EXPECT_EQ(level().collisionCount, 0);
    EXPECT_EQ(logged("GameOver") + logged("Finsish"), 0);
    EXPECT_FALSE(busFrozen());
    EXPECT_FALSE(active("fadepanel"));
}

// The tag itself becomes the test name suffix. GoogleTest wants such suffixes unique and made of
// letters and digits, so a tag with a space or a dash would need another name generator.
INSTANTIATE_TEST_SUITE_P(Tags, CaseOfTag,
                         ::testing::Values("gameover", "GAMEOVER", "Gameover", "Finishline", "FinishLine",
                                           "anim", "animate"),
                         [](const auto& info) { return std::string(info.param); });

// Brackets the delay from both sides: one frame plus 3.0 s after the contact the menu is still
// closed, and 0.15 s later it is open.
TEST_F(Contacts, CompleteMenuOpensAboutThreePointOneSecondsAfterTheFinishLine) {
    load(10);
    startBus();
    contact("finishline");
    EXPECT_FALSE(active("fadepanel"));
    tick();
    EXPECT_TRUE(active("fadepanel"));  // the frame after the contact
    run(3.0);
    EXPECT_FALSE(active("levelCompleteMenu"));
    EXPECT_FALSE(active("compsound"));  // put away when the level flow takes over
    EXPECT_TRUE(active("completeSound"));
    run(0.15);
    EXPECT_TRUE(active("levelCompleteMenu"));
    EXPECT_TRUE(active("fadepanel"));
}

// The 5.1 s gaps put each hit outside the window of the one before, so all three count. The menu
// is then bracketed between 2.95 s and 3.05 s after the third.
TEST_F(Contacts, FailMenuOpensThreeSecondsAfterTheThirdHitWithoutCoins) {
    load(10);
    startBus();
    contact("GameOver");
    run(5.1);
    contact("GameOver");
    run(5.1);
    // Drops the writes made so far, so that the empty list expected at the end speaks only for
    // what follows the third hit.
    writes.clear();
    contact("GameOver");
    run(2.95);
    EXPECT_FALSE(active("levelFailMenu"));
    EXPECT_TRUE(active("fadepanel"));
    run(0.1);
    EXPECT_TRUE(active("levelFailMenu"));
    EXPECT_FALSE(active("fadepanel"));
    EXPECT_FALSE(bus().activeSelf());
    EXPECT_FALSE(active("DriveCamera"));
    run(1.0);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(stored(game::keys::coin_collect), 0);
}

TEST_F(Contacts, ACutSceneTriggerFiresOnceAndReleasesTheBusAfterThreeSeconds) {
    load(4);
    startBus();
    auto trigger = tagged("Anim");
    ASSERT_TRUE(trigger);
    auto animator = trigger->parent()->getComponent<engine::Animator>();
    // The animator has to start disabled, or finding it enabled later would prove nothing about
    // the trigger.
    ASSERT_FALSE(animator->enabled);
    ASSERT_TRUE(game::CameraChange::instance);
    auto animCam = game::CameraChange::instance->AnimCam;

    // Delivered by the physics: the bus is put onto the trigger.
    bus().setPosition(trigger->position());
    tick();
    EXPECT_FALSE(trigger->activeSelf());
    EXPECT_TRUE(animator->enabled);
    EXPECT_TRUE(animCam->activeSelf());
    EXPECT_FALSE(active("DriveCamera"));
    EXPECT_TRUE(active("fadeImage"));
    EXPECT_TRUE(busFrozen());

    run(2.9);
    EXPECT_TRUE(busFrozen());
    // Moving off and back on finds no trigger any more.
    bus().setPosition(trigger->position() + glm::vec3(0.0f, 0.0f, -20.0f));
    // One frame away from the trigger ends the overlap, so putting the bus back would begin a new
    // contact if the trigger were still active. That would freeze the bus again and fail the check
    // after the next 0.2 s.
    tick();
    bus().setPosition(trigger->position());
    run(0.2);
    EXPECT_FALSE(busFrozen());
    EXPECT_FALSE(active("fadeImage"));
    EXPECT_FALSE(animCam->activeSelf());
    EXPECT_TRUE(active("DriveCamera"));
    run(3.5);
    EXPECT_FALSE(busFrozen());
}

// Unlike the Anim trigger, this tag leaves the bus and the drive camera alone. No frame passes
// between the contact and the checks, so the whole effect has to happen during the contact.
TEST_F(Contacts, AnAnimationTriggerStartsItsAnimationWithoutStoppingTheBus) {
    load(3);
    startBus();
    auto trigger = tagged("Animate");
    ASSERT_TRUE(trigger);
    auto animator = trigger->parent()->getComponent<engine::Animator>();
    ASSERT_FALSE(animator->enabled);
    contact(trigger);
    EXPECT_FALSE(trigger->activeSelf());
    EXPECT_TRUE(animator->enabled);
    EXPECT_FALSE(busFrozen());
    EXPECT_TRUE(active("DriveCamera"));
}

// One attempt has one outcome: whatever happens after it is decided neither pays nor fails again.
TEST_F(Contacts, AFinishLineMetAgainInTheSameAttemptPaysNothingMore) {
    load(9);
    startBus();
    auto finish = tagged("finishline");
    bus().setPosition(finish->position());  // the physics delivers the contact
    tick();
    contact(finish);  // a second contact in a row
    run(1.0);
    // Pause and resume under the fade show the bus in the finish line again: a new contact begins.
    ASSERT_TRUE(press("OnPauseClick"));
    ASSERT_TRUE(press("OnResumeClick"));
    run(1.0);
    ASSERT_TRUE(press("OnPauseClick"));
    // By now about 4 s have passed since the contact, 2 s of them paused. If the pause held up the
    // completion, only about 2 s would count and the menu would not be open yet.
    run(2.0);
    ASSERT_TRUE(active("levelCompleteMenu"));  // the pause still lets the completion arrive
    ASSERT_TRUE(press("OnResumeClick"));
    run(5.0);
    EXPECT_EQ(stored(game::keys::coin_collect), 300);
    EXPECT_EQ(logged("Finsish"), 1);
    // The balance alone could hide a repeated write of the same value, so the writes are counted
    // too.
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                            [](const auto& w) { return w.first == game::keys::coin_collect; }),
              1);
}

TEST_F(Contacts, NoHitCountsAfterTheFinishLine) {
    load(9);
    startBus();
    contact("finishline");
    // No earlier hit has opened an ignore window here, so only the decided attempt can keep this
    // contact from counting.
    contact("GameOver");
    run(4.0);
    EXPECT_EQ(level().collisionCount, 0);
    EXPECT_EQ(logged("GameOver"), 0);
    EXPECT_TRUE(active("levelCompleteMenu"));
}

TEST_F(Contacts, AFinishLineAfterTheThirdHitDoesNotCompleteTheFailedAttempt) {
    load(10);
    startBus();
    // After the third hit the loop waits 5.1 s more, so the fail menu is already due when the
    // finish line is met.
    for (int hit = 0; hit < 3; ++hit) {
        contact("GameOver");
        run(5.1);
    }
    contact("finishline");
    run(4.0);
    EXPECT_TRUE(active("levelFailMenu"));
    EXPECT_FALSE(active("levelCompleteMenu"));
    EXPECT_EQ(stored(game::keys::coin_collect), 0);
    EXPECT_EQ(logged("Finsish"), 0);

    // Played again, the level can be completed.
    ASSERT_TRUE(press("OnRestartClick"));
    run(3.5);
    startBus();
    contact("finishline");
    run(3.5);
    EXPECT_TRUE(active("levelCompleteMenu"));
    // The balance was still 0 after the failed attempt, so 300 is one payment, from the second
    // attempt.
    EXPECT_EQ(stored(game::keys::coin_collect), 300);
}

}  // namespace
}  // namespace leveltest
