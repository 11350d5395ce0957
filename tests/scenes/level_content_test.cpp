/*
 * Builds the gameplay scene in an engine backed by memory and compares each level's objects with
 * the plan computed for the same number. The fixture registers and loads the scene before each of
 * its tests; the test then looks a level root up by name, switches it on and searches its tree by
 * tag. The plan tests need no engine: they call planLevel alone and compare levels with each other
 * or with the road's centre and yaw. Level numbers start at 1, while the scene's names count from
 * 0, so level 1 is levels[0].
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/animator.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "scenes/gameplay_layout.h"
#include "scenes/level_plan.h"

namespace {

using engine::SceneObject;

// Depth first, with a parent added before its children; the object passed in is tested too. The
// pointers in `out` don't own the objects and hold only while the scene tree does.
void collect(const SceneObject& o, const std::string& tag, std::vector<const SceneObject*>& out) {
    if (o.tag() == tag) out.push_back(&o);
    for (const auto& c : o.children()) collect(*c, tag, out);
}

std::vector<const SceneObject*> taggedUnder(const SceneObject& root, const std::string& tag) {
    std::vector<const SceneObject*> out;
    collect(root, tag, out);
    return out;
}

int inLane(const scenes::LevelPlan& plan) {
    int count = 0;
    // The comparison adds 0 or 1, so an obstacle with an intrusion of exactly 0 stands beside the
    // lane and is not counted.
    for (const auto& o : plan.obstacles) count += o.intrusion > 0.0f;
    return count;
}

class LevelContent : public ::testing::Test {
protected:
    LevelContent() {
        // The scene has to be registered under its name before it can be loaded by that name.
        engine.scenes().registerScene("GamePlay", scenes::buildGamePlay);
        engine.scenes().loadImmediately("GamePlay");
    }
    engine::Engine engine{std::make_unique<engine::MemoryStore>()};
};

TEST_F(LevelContent, EachLevelIsAnInactiveRootWithItsRoadObstaclesFinishLineTriggersAndStartPoint) {
    for (int n = 1; n <= scenes::kLevelCount; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const auto plan = scenes::planLevel(n);
        auto root = engine.scenes().find("levels[" + std::to_string(n - 1) + "]");
        ASSERT_TRUE(root);
        EXPECT_FALSE(root->parent());
        EXPECT_FALSE(root->activeSelf());
        EXPECT_TRUE(engine.scenes().find("startPos[" + std::to_string(n - 1) + "]")->parent() == root);
        // Until the level is switched on it holds only its start point; its content is built then.
        EXPECT_EQ(root->childCount(), 1u);
        EXPECT_TRUE(taggedUnder(*root, "finishline").empty());
        // The content is expected as soon as this call returns: no frame is run before the finish
        // line is looked up.
        root->setActive(true);

        auto finish = taggedUnder(*root, "finishline");
        // Fatal on a mismatch, because finish[0] is read next.
        ASSERT_EQ(finish.size(), 1u);
        auto finishBox = finish[0]->getComponent<engine::BoxCollider>();
        ASSERT_TRUE(finishBox);
        EXPECT_TRUE(finishBox->isTrigger());
        EXPECT_GE(finishBox->size().x, plan.roadWidth);  // across the whole road
        EXPECT_NEAR(finish[0]->position().z, plan.roadLength - 10.0f, 0.5f);

        auto obstacles = taggedUnder(*root, "GameOver");
        EXPECT_EQ(obstacles.size(), plan.obstacles.size());
        // Levels 1 and 2 have no steering controls: nothing stands in their lane.
        if (n <= 2) {
            EXPECT_EQ(inLane(plan), 0);
        } else {
            EXPECT_GE(inLane(plan), 2);
        }
        for (const auto* o : obstacles) EXPECT_TRUE(o->getComponent<engine::BoxCollider>());

        // Cut-scene triggers on every 4th level, animation triggers on every 3rd; each parent's animation
        // waits for the contact.
        for (auto [tag, every] : {std::pair{"Anim", 4}, std::pair{"Animate", 3}}) {
            // Level 12 divides by both 4 and 3 and must hold one trigger of each tag; level 8 has
            // only an Anim trigger and level 7 neither.
            auto triggers = taggedUnder(*root, tag);
            EXPECT_EQ(triggers.size(), n % every == 0 ? 1u : 0u) << tag;
            for (const auto* t : triggers) {
                EXPECT_TRUE(t->getComponent<engine::BoxCollider>()->isTrigger());
                auto animator = t->parent()->getComponent<engine::Animator>();
                ASSERT_TRUE(animator);
                EXPECT_FALSE(animator->enabled);
            }
        }
    }
}

TEST(LevelPlans, RoadsGrowLongerAndObstaclesMoreNumerousAndNarrowerWithTheLevel) {
    for (int n = 1; n < scenes::kLevelCount; ++n)
        EXPECT_GT(scenes::planLevel(n + 1).roadLength, scenes::planLevel(n).roadLength);
    // Counted per ten levels: the side each obstacle takes varies the count of single levels.
    int previous = 0;
    // Each round covers ten levels, 1 to 10, then 11 to 20, so kLevelCount has to be a multiple of
    // ten or the last round would plan levels beyond it. With `previous` at 0, the first ten need
    // at least one obstacle in the lane.
    for (int first = 1; first <= scenes::kLevelCount; first += 10) {
        int count = 0;
        for (int n = first; n < first + 10; ++n) count += inLane(scenes::planLevel(n));
        EXPECT_GT(count, previous) << "levels from " << first;
        previous = count;
    }
    auto widestReach = [](const scenes::LevelPlan& p) {
        float r = 0.0f;
        for (const auto& o : p.obstacles) r = std::max(r, o.intrusion);
        return r;
    };
    EXPECT_GT(widestReach(scenes::planLevel(50)), widestReach(scenes::planLevel(1)));
}

TEST(LevelPlans, EveryStartPointIsOnTheRoadFacingAlongIt) {
    for (int n = 1; n <= scenes::kLevelCount; ++n) {
        const auto plan = scenes::planLevel(n);
        EXPECT_NEAR(plan.startPosition.x, scenes::roadCentre(n, plan.startPosition.z).x, 1e-4f) << n;
        EXPECT_NEAR(plan.startYaw, scenes::roadYaw(n, plan.startPosition.z), 1e-4f) << n;
        // front() needs a plan with at least one obstacle. The start must lie more than 30 units
        // of z before it: with that obstacle at 80, a start at 50 fails.
        EXPECT_LT(plan.startPosition.z, plan.obstacles.front().z - 30.0f) << n;
    }
}

}  // namespace
