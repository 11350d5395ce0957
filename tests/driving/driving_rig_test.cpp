/*
 * Builds small scenes in memory, lets the rig and scenery builders fill them, then ticks frames by
 * hand and checks what came out. For the two DrivingRig tests, RigScene holds the world, the
 * objects handed to the builder and the rig it returns; its press() takes a button name through
 * the input queue and one frame to the component behind it. The scenery tests use a bare World,
 * and the level one walks its object trees with eachLocal. CameraChange and LevelManager are
 * reached through static instances, so a scene has to be built before they are read.
 */
#include "scenes/driving_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "driving/camera_change.h"
#include "driving/character_move.h"
#include "driving/move.h"
#include "driving/rotate.h"
#include "driving_world.h"
#include "level/level_manager.h"
#include "platform/engine/animation_player.h"
#include "platform/engine/light.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/time.h"
#include "platform/vehicle/driving_camera.h"

using engine::Ref;
using engine::SceneObject;

namespace {

// What the level layout hands over, built as small as the rig needs.
struct RigScene {
    drivingtest::World w;
    scenes::GameplayRig rig;
    scenes::DrivingRig out;
    std::vector<std::pair<std::string, bool>> presses;

    // The lambda runs inside load() and fills rig before buildDrivingRig reads it. The input
    // listener captures this, so a RigScene must not be copied or moved once it is built.
    RigScene() {
        w.load([&](engine::Scene& s) {
            auto canvas = s.root("Canvas");
            rig.controls = canvas->addChild("Controls");
            rig.hud = canvas->addChild("hud");
            rig.selectControls = canvas->addChild("SelectControls");
            rig.selectControls->setActive(false);
            rig.driveCamera = s.root("DriveCamera");
            rig.driveCamera->addComponent<vehicle::DrivingCamera>();
            rig.driveCamera->addChild("view");
            for (size_t b = 0; b < 4; ++b) {
                rig.buses[b] = s.root("players[" + std::to_string(b) + "]");
                rig.buses[b]->addChild("interior")->setActive(false);
                // Only bus 0 is active, so among the parts the buses carry, those of bus 0 can be
                // active in the hierarchy.
                rig.buses[b]->setActive(b == 0);
            }
            rig.world = s.root("World");
            s.root("LevelManager")->addComponent<game::LevelManager>()->player = rig.buses[0];
            out = scenes::buildDrivingRig(s, rig);
        });
        game::LevelManager::instance = w.find("LevelManager")->getComponent<game::LevelManager>();
        game::LevelManager::instance->player = rig.buses[0];
        w.engine.input().onResult(
            [this](const engine::InputQueue::Press& p, bool ok) { presses.emplace_back(p.op, ok); });
        // Components get their start in a tick, so one frame has to pass before a test looks at
        // the scene.
        w.frames(1);
    }
    // A press is queued and delivered by the next tick, hence the frame. The answer is true when
    // the latest report is for this op and the press was accepted; a button on an inactive object
    // is refused.
    bool press(const std::string& op) {
        w.engine.input().press(op);
        w.frames(1);
        return !presses.empty() && presses.back().first == op && presses.back().second;
    }
    [[nodiscard]] bool active(const std::string& name) { return w.find(name)->activeInHierarchy(); }
};

TEST(DrivingRig, StartsShowingTheTouchButtonsInTheDrivingView) {
    RigScene rs;
    EXPECT_EQ(rs.out.leftBtn->name(), "LeftBtn");
    EXPECT_EQ(rs.out.rightBtn->name(), "RightBtn");
    EXPECT_EQ(rs.out.sterrWheel->name(), "SterrWheel");
    EXPECT_EQ(rs.out.animCam->name(), "AnimCam");
    EXPECT_FALSE(rs.out.animCam->activeSelf());
    EXPECT_EQ(game::CameraChange::instance->AnimCam, rs.out.animCam);

    for (const char* on : {"btn", "btn1", "LeftBtn", "RightBtn", "view"}) EXPECT_TRUE(rs.active(on)) << on;
    for (const char* off : {"tilt", "tilt1", "steering", "steering1", "SterrWheel", "settingpanel"})
        EXPECT_FALSE(rs.active(off)) << off;
    EXPECT_EQ(vehicle::mobileControlType(), vehicle::MobileControlType::TouchButtons);

    const auto& cc = game::CameraChange::instance;
    ASSERT_EQ(cc->Camera.size(), 12u);
    ASSERT_EQ(cc->BusBody.size(), 4u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(cc->Camera[i]->name(), "Camera[" + std::to_string(i) + "]");
        EXPECT_FALSE(cc->Camera[i]->activeSelf());
        // Cameras 0 to 7 come two to a bus and 8 to 11 one to a bus: i = 5 gives bus 5 / 2 = 2,
        // and i = 10 gives bus 10 - 8 = 2. Bus 0 therefore carries cameras 0, 1 and 8.
        EXPECT_EQ(cc->Camera[i]->parent(), rs.rig.buses[i < 8 ? i / 2 : i - 8]);
    }
    for (size_t b = 0; b < 4; ++b) {
        EXPECT_TRUE(cc->BusBody[b]->activeSelf());
        EXPECT_EQ(rs.rig.buses[b]->child(0)->name(), "interior") << "the bus's own child 0 stays first";
    }
}

// One scene serves the whole test, so the order of the presses matters: each step starts from the
// state the earlier ones left.
TEST(DrivingRig, ButtonsReachTheComponents) {
    RigScene rs;
    EXPECT_FALSE(rs.press("selectTilt")) << "both scheme panels are closed";
    EXPECT_TRUE(rs.press("openControlSettings"));
    EXPECT_TRUE(rs.press("selectTilt"));
    EXPECT_TRUE(rs.active("tilt"));
    EXPECT_FALSE(rs.active("btn"));
    EXPECT_TRUE(rs.press("lefthandControl"));
    // Child 1 of a hand button is the mark of the chosen hand.
    EXPECT_TRUE(rs.w.find("leftHandBtn")->child(1)->activeSelf());
    EXPECT_FALSE(rs.w.find("Right_handBtn")->child(1)->activeSelf());
    EXPECT_TRUE(rs.press("Back"));
    EXPECT_FALSE(rs.active("settingpanel"));

    // The level-3 panel: its Back closes it.
    rs.rig.selectControls->setActive(true);
    EXPECT_TRUE(rs.press("selectSteering"));
    EXPECT_TRUE(rs.active("SterrWheel"));
    // The same op as above, but settingpanel is closed by now, so the press reaches the Back of
    // this panel.
    EXPECT_TRUE(rs.press("Back"));
    EXPECT_FALSE(rs.rig.selectControls->activeSelf());

    // Three presses make a full cycle: from view to Camera[0], one step further, and back to view
    // with the camera orbiting.
    EXPECT_TRUE(rs.press("ChangeCamera"));
    EXPECT_TRUE(rs.active("Camera[0]"));
    EXPECT_FALSE(rs.active("view"));
    EXPECT_TRUE(rs.press("ChangeCamera"));
    EXPECT_TRUE(rs.press("ChangeCamera"));
    EXPECT_TRUE(rs.active("view"));
    EXPECT_TRUE(rs.rig.driveCamera->getComponent<vehicle::DrivingCamera>()->orbit);

    // The dashboard hides the shell by disabling its renderer while the object may stay active, so
    // the component is checked and not active().
    auto shell = rs.w.find("mesh[0]")->getComponent<engine::MeshRenderer>();
    EXPECT_TRUE(rs.press("openDashboard"));
    EXPECT_FALSE(shell->enabled);
    EXPECT_TRUE(rs.active("dashboard[0]"));
    EXPECT_TRUE(rs.press("closeDashboard"));
    EXPECT_TRUE(shell->enabled);
    EXPECT_FALSE(rs.active("dashboard[0]"));
    // The dispatcher catches what a component throws and goes on, so a broken handler shows in
    // this count and not as a crash.
    EXPECT_EQ(rs.w.failures(), 0u);
}

// Visits every object under a root, with its position in the root's space.
void eachLocal(const Ref<SceneObject>& root, const Ref<SceneObject>& o,
               const std::function<void(SceneObject&, glm::vec3)>& f) {
    for (const auto& c : o->children()) {
        // The world offset from the root is turned back by the root's rotation. The root is passed
        // down unchanged, so a grandchild is also measured from it and not from its parent.
        f(*c, glm::inverse(root->rotation()) * (c->position() - root->position()));
        eachLocal(root, c, f);
    }
}

TEST(LevelScenery, StaysOffTheDrivingLaneOnEveryLevelAndItsWalkersStopInTheVolume) {
    constexpr float kRoad = 400.0f;
    drivingtest::World w;
    std::vector<Ref<SceneObject>> roots;
    w.load([&](engine::Scene& s) {
        for (int n = 1; n <= 50; ++n) {
            auto root = s.root("levels[" + std::to_string(n - 1) + "]");
            // With a road of 400 and scenery allowed up to 20 beyond it, level 1 covers z 1000 to
            // 1420 and level 2 starts at 2000.
            root->setPosition({0.0f, 0.0f, 1000.0f * static_cast<float>(n)});  // apart, so levels do not meet
            scenes::addLevelScenery(root, n, kRoad);
            roots.push_back(root);
        }
    });
    auto checkClear = [&](const char* when) {
        for (const auto& root : roots) {
            int movers = 0;
            // rfind from position 0 tests for a name that starts with movePoints. Such objects
            // have no components, yet walkers head for them, so they are checked too.
            eachLocal(root, root, [&](SceneObject& o, glm::vec3 local) {
                // Plain holders sit at their parent's origin; what is seen, touched or walked to must not.
                if (o.components().empty() && o.name().rfind("movePoints", 0) != 0) return;
                EXPECT_GE(std::abs(local.x), 10.0f) << when << " " << root->name() << " " << o.name();
                EXPECT_GE(local.z, 0.0f);
                EXPECT_LE(local.z, kRoad + 20.0f);
                if (auto m = o.getComponent<game::Move>()) {
                    ++movers;
                    // Move keeps its points in world space, so the root's x is taken off; this is
                    // enough because the roots are not turned.
                    for (glm::vec3 p : m->points) EXPECT_GE(std::abs(p.x - root->position().x), 10.0f);
                }
            });
            EXPECT_EQ(movers, 1);
        }
    };
    checkClear("built");
    w.frames(60 * 15);  // every walker has arrived by then
    checkClear("after 15 s");

    int walkers = 0, spinners = 0;
    for (const auto& root : roots)
        eachLocal(root, root, [&](SceneObject& o, glm::vec3) {
            if (o.getComponent<game::rotate>()) ++spinners;
            if (o.tag() != "Object_stop") return;
            ++walkers;
            EXPECT_FALSE(o.getComponent<engine::AnimationPlayer>()->playing) << root->name();
        });
    // These are totals over the 50 levels, not a check that each level has one.
    EXPECT_GE(walkers, 50);
    EXPECT_GE(spinners, 50);
    EXPECT_EQ(w.failures(), 0u);
}

TEST(MenuScenery, TheGarageCameraCirclesItsTargetUnderTheDaySky) {
    drivingtest::World w;
    // A different sky beforehand, so that DaySky below must come from addMenuScenery.
    w.engine.render().setSky("Night");
    Ref<SceneObject> cam, target;
    w.load([&](engine::Scene& s) {
        target = s.root("target");
        target->setPosition({0, 1, 0});
        cam = s.root("GarageCam");
        cam->setPosition({0, 2.5f, -9});
        scenes::addMenuScenery(s, cam, target);
    });
    EXPECT_EQ(w.engine.render().sky(), "DaySky");
    EXPECT_EQ(w.engine.render().ambient(), glm::vec4(1.0f));
    EXPECT_FALSE(w.find("rain")->activeSelf());
    // A frame of zero length lets the orbit start without turning, so the next 60 frames are
    // exactly one second of movement.
    w.frames(1, 0.0);
    w.frames(60);
    const glm::vec3 d = cam->position() - target->position();
    // The camera starts at offset (0, 1.5, -9), an angle of 180 degrees. Twenty more make 200,
    // which atan2 gives as -160.
    EXPECT_NEAR(glm::degrees(std::atan2(d.x, d.z)), -160.0f, 0.01f);  // from straight behind, 20 degrees on
}

}  // namespace
