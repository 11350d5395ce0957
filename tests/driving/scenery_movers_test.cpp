/*
 * Drives the small scenery components frame by frame: the waypoint mover, the walker, the spinner
 * and the volume that stops walking animations. MoveScene and StopScene build the scenes and keep
 * handles, which the tests use to change fields or positions between frames and read the outcome.
 * Expected values follow from counting frames of 1/60 s. Move advances by a fraction per frame
 * whatever the time scale, while CharacterMove goes by scaled time. Tests that change the global
 * time scale set it back to 1 before they go on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "driving/character_move.h"
#include "driving/move.h"
#include "driving/rotate.h"
#include "driving/stop_anim.h"
#include "driving_world.h"
#include "platform/engine/animation_player.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/time.h"

using engine::Ref;
using engine::SceneObject;

namespace {

struct MoveScene {
    drivingtest::World w;
    Ref<SceneObject> obj;
    Ref<game::Move> move;

    MoveScene(std::vector<glm::vec3> points, std::vector<glm::vec3> orients, float accuracy,
              glm::vec3 at = {0.0f, 0.0f, 0.0f}) {
        w.load([&](engine::Scene& s) {
            obj = s.root("mover");
            obj->setPosition(at);
            move = obj->addComponent<game::Move>();
            move->points = points;
            move->orients = orients;
            move->accuracy = accuracy;
        });
    }
};

// The squared distance must be below accuracy, not equal to it. Points 2 apart have 4, so accuracy
// 4 fails and 4.01 passes; with accuracy 0 even identical points do not count as equal.
TEST(Move, V3EqualIsAStrictTestOnTheSquaredDistance) {
    struct Case {
        glm::vec3 a, b;
        float accuracy;
        bool equal;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, {1, 2, 3}, 0.0001f, true}, {{1, 2, 3}, {1, 2, 3}, 0.0f, false},
        {{0, 0, 0}, {0, 0, 2}, 4.0f, false},   {{0, 0, 0}, {0, 0, 2}, 4.01f, true},
        {{0, 0, 0}, {1, 1, 1}, 2.0f, false},   {{0, 0, 0}, {1, 1, 0}, 2.5f, true},
    };
    // No frame is ticked here: the component is needed just to call V3Equal, and its accuracy is
    // replaced for each case.
    MoveScene ms({{0, 0, 0}}, {{0, 0, 0}}, 0.0f);
    for (const auto& c : cases) {
        ms.move->accuracy = c.accuracy;
        EXPECT_EQ(ms.move->V3Equal(c.a, c.b), c.equal) << c.accuracy;
    }
}

TEST(Move, ASinglePointIsApproachedAHundredthPerFrameAndSettled) {
    MoveScene ms({{10, 0, 0}}, {{0, 90, 0}}, 0.01f);
    ms.w.frames(1);
    // A hundredth of the 10 units left is 0.1. Each frame leaves 99 percent of the gap, so the
    // steps shrink as the mover closes in.
    EXPECT_NEAR(ms.obj->position().x, 0.1f, 1e-5f);
    ms.w.frames(1999);
    EXPECT_NEAR(ms.obj->position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(ms.obj->eulerAngles().y, 90.0f, 0.01f);
}

TEST(Move, IgnoresTheTimeScaleAndWithAccuracyZeroNeverLeavesTheFirstWaypoint) {
    MoveScene ms({{10, 0, 0}, {10, 0, 50}}, {{0, 0, 0}, {0, 0, 0}}, 0.0f);
    engine::Time::setTimeScale(0.0f);
    ms.w.frames(1);
    EXPECT_NEAR(ms.obj->position().x, 0.1f, 1e-5f) << "moves at time scale 0";
    engine::Time::setTimeScale(1.0f);
    // Long enough to close the gap to the first point, but V3Equal is never true at accuracy 0, so
    // the mover does not turn toward z = 50.
    ms.w.frames(3000);
    EXPECT_NEAR(ms.obj->position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(ms.obj->position().z, 0.0f, 1e-6f) << "no arrival is ever registered";
}

TEST(Move, GoesOnAroundItsPathLapAfterLap) {
    // A square, orientations facing along each leg; start at point 0.
    const std::vector<glm::vec3> points{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
    // Entry k is the heading on the way to point k: the leg from (10,0,0) back to point 0 runs
    // along -x, hence 270 first.
    const std::vector<glm::vec3> orients{{0, 270, 0}, {0, 0, 0}, {0, 90, 0}, {0, 180, 0}};
    MoveScene ms(points, orients, 0.25f);
    std::vector<int> visits;
    // Closing a leg of 10 to within 0.5 takes about 300 frames, so the nine legs need some 2700 of
    // the 3600 allowed. The limit ends the loop if the mover gets stuck.
    for (int f = 0; f < 60 * 60 && visits.size() < 10; ++f) {
        ms.w.frames(1);
        for (int k = 0; k < 4; ++k) {
            glm::vec3 d = ms.obj->position() - points[static_cast<size_t>(k)];
            // The same squared test as V3Equal with accuracy 0.25, so arrival means within 0.5
            // units. The mover can be in range for several frames, so a point is noted only when
            // it differs from the last one.
            if (glm::dot(d, d) < 0.25f && (visits.empty() || visits.back() != k)) visits.push_back(k);
        }
    }
    EXPECT_EQ(visits, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
}

TEST(Move, ListsThatBreakTheModelLeaveTheMoverStill) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> points, orients;
    };
    const std::vector<Case> cases = {
        {"no point", {}, {{0, 0, 0}}},
        {"no orientation", {{5, 0, 0}}, {}},
        {"fewer orientations than points", {{5, 0, 0}, {5, 0, 5}}, {{0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The start lies on none of the points, so any step toward one would show in the exact
        // comparison below.
        MoveScene ms(c.points, c.orients, 1.0f, {1, 2, 3});
        ms.w.frames(10);
        EXPECT_EQ(ms.obj->position(), glm::vec3(1, 2, 3));
        EXPECT_EQ(ms.w.failures(), 0u);
    }
    // More orientations than points is fine: the extra ones are never used.
    MoveScene ms({{4, 0, 0}}, {{0, 90, 0}, {0, 180, 0}}, 1.0f);
    ms.w.frames(1500);
    // 90 and not 180: the single point uses the first orientation.
    EXPECT_NEAR(ms.obj->eulerAngles().y, 90.0f, 0.01f);
}

TEST(CharacterMove, WalksToTheFirstPointAtItsSpeedAndStandsThere) {
    drivingtest::World w;
    Ref<SceneObject> walker, point;
    Ref<game::CharacterMove> cm;
    w.load([&](engine::Scene& s) {
        point = s.root("movePoints[0]");
        point->setPosition({0, 0, 3});
        walker = s.root("walker");
        cm = walker->addComponent<game::CharacterMove>();
        // The second point is left at the origin, so a walker that went on to it would not be
        // standing at z = 3 in the end.
        cm->movePoints = {point, s.root("movePoints[1]")};
        cm->speed = 2.0f;
    });
    w.frames(60);
    EXPECT_NEAR(walker->position().z, 2.0f, 1e-4f);
    engine::Time::setTimeScale(0.0f);
    w.frames(60);
    EXPECT_NEAR(walker->position().z, 2.0f, 1e-4f);
    engine::Time::setTimeScale(1.0f);
    // At 2 units per second the last unit takes 30 frames; the other 90 show that the walker stays
    // there.
    w.frames(120);
    EXPECT_EQ(walker->position(), glm::vec3(0, 0, 3)) << "reaches the point without passing it";

    // With no points left the walker must keep whatever position it is given, without an error.
    cm->movePoints.clear();
    walker->setPosition({5, 0, 0});
    w.frames(10);
    EXPECT_EQ(walker->position(), glm::vec3(5, 0, 0));
    EXPECT_EQ(w.failures(), 0u);
}

TEST(Rotate, SpinsAboutItsOwnZAxisAtTurnSpeed) {
    drivingtest::World w;
    Ref<SceneObject> a, b;
    w.load([&](engine::Scene& s) {
        a = s.root("blades");
        a->addComponent<game::rotate>();
        // Both roots have the same name, so they are told apart by their handles and not by a
        // search.
        b = s.root("blades");
        b->addComponent<game::rotate>()->turnSpeed = -30.0f;
    });
    w.frames(120);
    // Two seconds at the default speed give 2 degrees, so the default is 1 degree per second. At
    // -30 the turn is -60, read back as 300.
    EXPECT_NEAR(a->eulerAngles().z, 2.0f, 1e-3f);
    EXPECT_NEAR(b->eulerAngles().z, 300.0f, 1e-3f);
}

// A stop volume (trigger, kinematic body) and two walkers that can be moved in and out of it.
struct StopScene {
    drivingtest::World w;
    Ref<SceneObject> tagged, other;
    Ref<engine::AnimationPlayer> taggedAnim, otherAnim;

    StopScene() {
        w.load([&](engine::Scene& s) {
            auto zone = s.root("stopZone");
            auto box = zone->addComponent<engine::BoxCollider>();
            box->setTrigger(true);
            box->setSize({2, 2, 2});
            // The walkers have no body of their own, and a pair of boxes is only considered when
            // one side has one, so the zone carries it.
            zone->addComponent<engine::Rigidbody>()->isKinematic = true;
            zone->addComponent<game::StopAnim>();
            tagged = walker(s, "Object_stop", taggedAnim);
            other = walker(s, "Object_Stop", otherAnim);  // the tag is compared exactly
        });
    }
    // Hands the animation player back through anim. The walker starts at x = 10, well outside the
    // zone, which reaches 1 unit from the origin.
    static Ref<SceneObject> walker(engine::Scene& s, const std::string& tag,
                                   Ref<engine::AnimationPlayer>& anim) {
        auto o = s.root("walker");
        o->setTag(tag);
        o->setPosition({10, 0, 0});
        anim = o->addComponent<engine::AnimationPlayer>();
        o->addComponent<engine::BoxCollider>();
        return o;
    }
};

TEST(StopAnim, StopsTaggedWalkersOnEveryEntryAndIgnoresOtherTags) {
    StopScene ss;
    // The first frame runs with both walkers outside, so that moving them in is a new contact.
    ss.w.frames(1);
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        // Switched on again for each entry, or the second round would pass on the state left by
        // the first.
        ss.taggedAnim->playing = true;
        ss.tagged->setPosition({0, 0, 0});
        ss.other->setPosition({0.5f, 0, 0});
        ss.w.frames(1);
        EXPECT_FALSE(ss.taggedAnim->playing);
        EXPECT_TRUE(ss.otherAnim->playing);
        ss.tagged->setPosition({10, 0, 0});
        ss.other->setPosition({10, 0, 0});
        // A contact is reported when an overlap begins, so a frame outside is needed to end this
        // one before the next entry.
        ss.w.frames(1);
    }
}

TEST(StopAnim, ATaggedWalkerWithoutAnimationPlayerIsIgnored) {
    StopScene ss;
    ss.w.frames(1);
    // A tagged walker without a player, entering together with one that has it.
    auto bare = ss.w.engine.scenes().active().root("bare");
    bare->setTag("Object_stop");
    bare->addComponent<engine::BoxCollider>();
    bare->setPosition({0, 0, 0});
    ss.tagged->setPosition({0, 0, 0});
    ss.w.frames(1);
    // The bare walker must not keep the other from being stopped, and the count below shows that
    // its missing player raised no error.
    EXPECT_FALSE(ss.taggedAnim->playing);
    EXPECT_EQ(ss.w.failures(), 0u);
}

}  // namespace
