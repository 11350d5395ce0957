#include "scenes/level_content.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driving/road_kerbs.h"

#include "platform/engine/animator.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/deferred_build.h"
#include "platform/engine/mesh_renderer.h"
#include "scenes/driving_rig.h"
#include "scenes/object_names.h"

namespace scenes {
namespace {
using engine::Ref;
using engine::SceneObject;

constexpr float kKerbStep = 5.0f;
// Half the width of the widest bus of the garage, with a hand's breadth to spare.
constexpr float kWidestBusHalf = 1.4f;

void place(SceneObject& o, glm::vec3 position, float yaw) {
    o.setPosition(position);
    o.setEulerAngles({0.0f, yaw, 0.0f});
}

Ref<SceneObject> solid(Ref<SceneObject> parent, std::string name, const LevelPlan::Box& box) {
    auto o = parent->addChild(std::move(name));
    place(*o, box.centre, box.yaw);
    o->addComponent<engine::MeshRenderer>();
    auto collider = o->addComponent<engine::BoxCollider>();
    collider->setSize(box.size);
    return o;
}

// A trigger across the road whose parent carries the animation it starts (off until the contact).
void animatedTrigger(Ref<SceneObject> levelRoot, const char* name, const char* triggerName, const char* tag,
                     const LevelPlan::Box& box) {
    auto holder = levelRoot->addChild(name);
    place(*holder, box.centre - glm::vec3(0.0f, box.size.y * 0.5f, 0.0f), box.yaw);
    holder->addComponent<engine::Animator>()->enabled = false;
    auto prop = holder->addChild(std::string(name).append("Prop"));
    prop->setLocalPosition({box.size.x * 0.5f + 2.0f, 0.0f, 0.0f});
    prop->addComponent<engine::MeshRenderer>();
    auto trigger = holder->addChild(triggerName);
    trigger->setTag(tag);
    trigger->setLocalPosition({0.0f, box.size.y * 0.5f, 0.0f});
    auto collider = trigger->addComponent<engine::BoxCollider>();
    collider->setTrigger(true);
    collider->setSize(box.size);
}
// The points the kerbs follow, every few metres along the road: a pure function of the level, worked out
// once (each load of a level scene builds one level's kerbs). Only the main thread builds scenes.
const std::vector<glm::vec3>& kerbLine(const LevelPlan& plan) {
    static std::map<int, std::vector<glm::vec3>> lines;
    auto [it, fresh] = lines.try_emplace(plan.number);
    if (fresh)
        for (float z = 0.0f; z < plan.roadLength + kKerbStep; z += kKerbStep)
            it->second.push_back(roadCentre(plan.number, std::min(z, plan.roadLength)));
    return it->second;
}
// The start point's turn: every level scene places all fifty start points, so each is worked out once.
// Only the main thread builds scenes.
glm::quat startRotation(const LevelPlan& plan) {
    static std::array<std::optional<glm::quat>, kLevelCount + 1> turns;
    auto& turn = turns.at(static_cast<size_t>(plan.number));
    if (!turn) turn = SceneObject::eulerToQuat({0.0f, plan.startYaw, 0.0f});
    return *turn;
}
}  // namespace

void buildLevelContent(Ref<SceneObject> levelRoot, const LevelPlan& plan) {
    auto road = levelRoot->addChild("Road");
    for (size_t i = 0; i < plan.road.size(); ++i) {
        const auto& seg = plan.road[i];
        auto o = road->addChild(numbered("RoadSegment ", i));
        place(*o, seg.centre, seg.yaw);
        o->addComponent<engine::MeshRenderer>();
    }
    // Kerbs along both edges keep the widest bus on the road; they are no obstacle and count no hit.
    auto kerbs = levelRoot->addChild("Kerbs")->addComponent<game::RoadKerbs>();
    kerbs->centreLine = kerbLine(plan);
    kerbs->reach = plan.roadWidth * 0.5f - kWidestBusHalf;
    kerbs->fromZ = 0.0f;
    kerbs->toZ = plan.roadLength;

    auto obstacles = levelRoot->addChild("Obstacles");
    for (size_t i = 0; i < plan.obstacles.size(); ++i)
        solid(obstacles, numbered("Obstacle ", i), plan.obstacles[i].box)->setTag("GameOver");

    auto finish = levelRoot->addChild("FinishLine");
    finish->setTag("finishline");
    place(*finish, plan.finishLine.centre, plan.finishLine.yaw);
    auto finishBox = finish->addComponent<engine::BoxCollider>();
    finishBox->setTrigger(true);
    finishBox->setSize(plan.finishLine.size);
    finish->addChild("FinishBanner")->addComponent<engine::MeshRenderer>();

    if (plan.cutScene) animatedTrigger(levelRoot, "CutScene", "CutSceneTrigger", "Anim", *plan.cutScene);
    if (plan.animate) animatedTrigger(levelRoot, "AnimatedProp", "AnimateTrigger", "Animate", *plan.animate);
    addLevelScenery(levelRoot, plan.number, plan.roadLength);
}

Ref<SceneObject> buildLevel(Ref<SceneObject> levelRoot, const LevelPlan& plan) {
    auto start = levelRoot->addChild(indexed("startPos", static_cast<size_t>(plan.number - 1)));
    place(*start, plan.startPosition, plan.startYaw);
    buildLevelContent(levelRoot, plan);
    return start;
}

LevelObjects buildLevels(engine::Scene& scene) {
    LevelObjects out;
    for (int n = 1; n <= kLevelCount; ++n) {
        auto root = scene.root(indexed("levels", static_cast<size_t>(n - 1)));
        root->setActive(false);
        const LevelPlan& plan = planLevel(n);
        auto start = root->addChild(indexed("startPos", static_cast<size_t>(n - 1)));
        // place() with the turn worked out once: setEulerAngles is setRotation of that very quaternion.
        start->setPosition(plan.startPosition);
        start->setRotation(startRotation(plan));
        // The road, obstacles, triggers and scenery are built when the level is first switched on: a level
        // scene plays one level, and building all fifty at every load would cost more than playing it.
        root->addComponent<engine::DeferredBuild>()->build = [n](Ref<SceneObject> r) {
            buildLevelContent(r, planLevel(n));
        };
        out.startPos.push_back(start);
        out.levels.push_back(root);
    }
    return out;
}

}  // namespace scenes
