#include "scenes/driving_rig.h"

#include <cmath>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <utility>

#include "driving/camera_change.h"
#include "driving/camera_rotate.h"
#include "driving/change_skybox.h"
#include "driving/character_move.h"
#include "driving/controls.h"
#include "driving/dashboard_view.h"
#include "driving/move.h"
#include "driving/players_cube.h"
#include "driving/rotate.h"
#include "driving/stop_anim.h"
#include "platform/engine/animation_player.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/image.h"
#include "platform/engine/light.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/rigidbody.h"
#include "scenes/object_names.h"

namespace scenes {
namespace {

using engine::Ref;
using engine::SceneObject;

Ref<SceneObject> child(const Ref<SceneObject>& parent, std::string name, bool active = true) {
    auto o = parent->addChild(std::move(name));
    o->setActive(active);
    return o;
}

Ref<SceneObject> image(const Ref<SceneObject>& parent, std::string name, bool active = true) {
    auto o = child(parent, std::move(name), active);
    o->addComponent<engine::Image>();
    return o;
}

template <class F>
Ref<SceneObject> button(const Ref<SceneObject>& parent, const std::string& op, F handler) {
    auto o = image(parent, op);
    o->addComponent<engine::Button>()->bind(op, std::move(handler));
    return o;
}

// Places a child at a position given in its parent's space, looking at another point of that space.
void place(const Ref<SceneObject>& o, glm::vec3 local, glm::vec3 lookAtLocal) {
    auto p = o->parent();
    o->setLocalPosition(local);
    o->lookAt(p->position() + p->rotation() * lookAtLocal);
}

struct SchemeGroups {
    Ref<SceneObject> leftBtn, rightBtn, sterrWheel;
};

// The three schemes' on-screen groups, built showing the touch buttons: what the first start of the
// game stores ("btns" = 1) without switching anything.
SchemeGroups buildSchemeGroups(const Ref<SceneObject>& controls, const Ref<game::Controls>& c) {
    SchemeGroups out;
    auto btn = child(controls, "btn");
    out.leftBtn = image(btn, "LeftBtn");
    out.rightBtn = image(btn, "RightBtn");
    auto tilt = child(controls, "tilt", false);
    image(tilt, "tiltIndicator");
    auto steering = child(controls, "steering", false);
    out.sterrWheel = image(steering, "SterrWheel");
    c->btn = btn;
    c->tilt = tilt;
    c->steering = steering;
    c->btn1 = image(controls, "btn1");
    c->tilt1 = image(controls, "tilt1", false);
    c->steering1 = image(controls, "steering1", false);
    return out;
}

void addSchemeButtons(const Ref<SceneObject>& panel, const Ref<game::Controls>& c) {
    button(panel, "selectBtns", [c] { c->selectBtns(); });
    button(panel, "selectTilt", [c] { c->selectTilt(); });
    button(panel, "selectSteering", [c] { c->selectSteering(); });
}

// Hand option button: child 0 its label, child 1 its mark.
Ref<SceneObject> handButton(const Ref<SceneObject>& panel, const std::string& name, const std::string& op,
                            bool marked, std::function<void()> handler) {
    auto o = image(panel, name);
    o->addComponent<engine::Button>()->bind(op, std::move(handler));
    image(o, "label");
    image(o, "mark", marked);
    return o;
}

void buildSettingsPanels(const GameplayRig& rig, const Ref<game::Controls>& c) {
    auto panel = image(rig.controls, "settingpanel", false);
    addSchemeButtons(panel, c);
    c->leftHandBtn =
        handButton(panel, "leftHandBtn", "lefthandControl", false, [c] { c->lefthandControl(); });
    c->Right_handBtn = handButton(panel, "Right_handBtn", "OffBtn", true, [c] { c->OffBtn(); });
    button(panel, "Back", [c] { c->Back(); });
    c->settingpanel = panel;
    // Opening is plain editor wiring on the button: show the panel; the game keeps running behind it.
    button(rig.hud, "openControlSettings", [panel] { panel->setActive(true); });

    // The panel the level flow opens on level 3: the same scheme choice, and a Back that closes it.
    auto select = rig.selectControls;
    addSchemeButtons(select, c);
    button(select, "Back", [select, c] {
        select->setActive(false);
        c->Back();
    });
}

void buildCameras(const GameplayRig& rig, const Ref<game::CameraChange>& cc,
                  const Ref<game::DashboardView>& dv) {
    cc->Camera.resize(12);
    cc->BusBody.resize(4);
    // Appended after the bus's own children: the bus's child 0 is the object the camera cycle switches off.
    for (size_t b = 0; b < rig.buses.size(); ++b) {
        const auto& bus = rig.buses[b];
        auto first = child(bus, indexed("Camera", 2 * b), false);
        place(first, {0.0f, 5.0f, -14.0f}, {0.0f, 1.5f, 4.0f});
        auto second = child(bus, indexed("Camera", 2 * b + 1), false);
        place(second, {7.0f, 2.5f, 3.0f}, {0.0f, 1.5f, 0.0f});
        auto extra = child(bus, indexed("Camera", 8 + b), false);
        place(extra, {0.0f, 2.2f, 4.5f}, {0.0f, 2.0f, 20.0f});
        cc->Camera[2 * b] = first;
        cc->Camera[2 * b + 1] = second;
        cc->Camera[8 + b] = extra;

        auto body = child(bus, indexed("BusBody", b));
        auto shell = child(body, indexed("mesh", b));
        shell->addComponent<engine::MeshRenderer>();
        cc->BusBody[b] = body;
        dv->mesh.push_back(shell);

        auto dash = image(bus, indexed("dashboard", b), false);
        dash->setLocalPosition({0.0f, 2.0f, 5.0f});
        dv->dashboard.push_back(dash);
    }
    cc->DriveMainCamera = rig.driveCamera;
}

}  // namespace

DrivingRig buildDrivingRig(engine::Scene&, const GameplayRig& rig) {
    // One holder for the three driving components; it stays active so they are created with the scene.
    auto holder = child(rig.world, "DrivingRig");
    auto controls = holder->addComponent<game::Controls>();
    auto cc = holder->addComponent<game::CameraChange>();
    auto dv = holder->addComponent<game::DashboardView>();

    SchemeGroups groups = buildSchemeGroups(rig.controls, controls);
    buildSettingsPanels(rig, controls);
    buildCameras(rig, cc, dv);

    button(rig.hud, "ChangeCamera", [cc] { cc->ChangeCamera(); });
    button(rig.hud, "openDashboard", [dv] { dv->openDashboard(); });
    button(rig.hud, "closeDashboard", [dv] { dv->closeDashboard(); });

    // The trigger handling switches the cut-scene camera; the cycle never does.
    auto animCam = child(rig.world, "AnimCam", false);
    animCam->setPosition({12.0f, 6.0f, 10.0f});
    cc->AnimCam = animCam;

    return DrivingRig{groups.leftBtn, groups.rightBtn, groups.sterrWheel, animCam};
}

// ---- level scenery ----------------------------------------------------------------------------------

namespace {

// Everything stays at least this far from the line x = 0: the road sways up to 4 m off it and is 10 m wide.
constexpr float kClear = 10.0f;
// Walkers stop a little further out, clear of the posts that stand just beyond the road's edge.
constexpr float kWalkTo = 12.5f;

glm::vec3 toWorld(const Ref<SceneObject>& root, glm::vec3 local) {
    return root->position() + root->rotation() * local;
}

// A walker going from `from` to `to` (both in the scenery group's space). Its point must not move with
// it, so both sit side by side in a holder: child 0 the walker, child 1 its point.
Ref<SceneObject> walker(const Ref<SceneObject>& group, std::string name, glm::vec3 from, glm::vec3 to,
                        float speed) {
    auto holder = child(group, std::move(name));
    auto w = child(holder, "walker");
    w->setLocalPosition(from);
    w->addComponent<engine::MeshRenderer>();
    auto point = child(holder, "movePoints[0]");
    point->setLocalPosition(to);
    auto mover = w->addComponent<game::CharacterMove>();
    mover->movePoints = {point};
    mover->speed = speed;
    return w;
}

void addPedestrians(const Ref<SceneObject>& group, int n, float roadLength) {
    const int count = 2 + n % 3;
    for (int k = 0; k < count; ++k) {
        const float side = k % 2 == 0 ? -1.0f : 1.0f;
        const float z = roadLength * static_cast<float>(k + 1) / static_cast<float>(count + 1);
        const glm::vec3 from{side * (kClear + 5.0f + static_cast<float>(k % 3) * 2.0f), 0.0f, z};
        const glm::vec3 to{side * kWalkTo, 0.0f, z + 6.0f};
        walker(group, indexed("pedestrian", static_cast<size_t>(k)), from, to,
               1.2f + 0.1f * static_cast<float>(n % 5));
    }
}

// A small vehicle circling a rectangle beside the road.
void addLoopMover(const Ref<SceneObject>& root, const Ref<SceneObject>& group, int n, float roadLength) {
    const float side = n % 2 == 0 ? 1.0f : -1.0f;
    const float nearX = side * (kClear + 6.0f), farX = side * (kClear + 16.0f);
    const float z0 = roadLength * 0.4f, z1 = z0 + 12.0f + static_cast<float>(n % 4) * 3.0f;
    const glm::vec3 corners[4] = {{nearX, 0, z0}, {nearX, 0, z1}, {farX, 0, z1}, {farX, 0, z0}};

    auto car = child(group, "loopCar");
    car->addComponent<engine::MeshRenderer>();
    auto move = car->addComponent<game::Move>();
    // Orientation k faces along the leg that ends at point k.
    for (size_t k = 0; k < 4; ++k) {
        move->points.push_back(toWorld(root, corners[k]));
        glm::vec3 leg = corners[k] - corners[(k + 3) % 4];
        move->orients.push_back({0.0f, glm::degrees(std::atan2(leg.x, leg.z)), 0.0f});
    }
    move->accuracy = 0.25f;  // within half a unit
    car->setPosition(move->points[0]);
    car->setEulerAngles(move->orients[0]);
}

void addWindmills(const Ref<SceneObject>& group, int n, float roadLength) {
    const int count = 1 + n % 2;
    for (int k = 0; k < count; ++k) {
        const float side = (k + n) % 2 == 0 ? -1.0f : 1.0f;
        auto tower = child(group, indexed("windmill", static_cast<size_t>(k)));
        tower->setLocalPosition({side * (kClear + 20.0f + static_cast<float>(k) * 6.0f), 0.0f,
                                 roadLength * (0.25f + 0.5f * static_cast<float>(k))});
        tower->addComponent<engine::MeshRenderer>();
        auto blades = child(tower, "blades");
        blades->setLocalPosition({0.0f, 12.0f, -1.0f});
        blades->addComponent<engine::MeshRenderer>();
        blades->addComponent<game::rotate>()->turnSpeed =
            (k % 2 == 0 ? 1.0f : -1.0f) * (30.0f + 10.0f * static_cast<float>(n % 4));
    }
}

// "Object_stop" walkers crossing a stop volume beside the road: their walk cycle stops inside it.
void addStopCrossing(const Ref<SceneObject>& group, int n, float roadLength) {
    const float side = n % 3 == 0 ? 1.0f : -1.0f;
    const float z = roadLength * 0.7f;
    auto zone = child(group, "stopZone");
    zone->setLocalPosition({side * (kWalkTo + 3.5f), 1.0f, z});
    auto box = zone->addComponent<engine::BoxCollider>();
    box->setTrigger(true);
    box->setSize({3.0f, 2.0f, 6.0f});
    // Contacts need a rigid body on one side; a kinematic one keeps the volume in place.
    zone->addComponent<engine::Rigidbody>()->isKinematic = true;
    zone->addComponent<game::StopAnim>();

    const int count = 1 + n % 2;
    for (int k = 0; k < count; ++k) {
        const float dz = static_cast<float>(k) * 2.0f - 1.0f;
        auto w = walker(group, indexed("crossingWalker", static_cast<size_t>(k)),
                        {side * (kWalkTo + 11.0f + static_cast<float>(k) * 2.0f), 1.0f, z + dz},
                        {side * kWalkTo, 1.0f, z + dz}, 1.0f + 0.2f * static_cast<float>(k));
        w->setTag("Object_stop");
        w->addComponent<engine::AnimationPlayer>();
        w->addComponent<engine::BoxCollider>()->setSize({0.6f, 1.8f, 0.6f});
    }
}

void addCubes(const Ref<SceneObject>& group, float roadLength) {
    auto holder = child(group, "PlayersCube");
    holder->setLocalPosition({-(kClear + 2.0f), 0.0f, roadLength * 0.15f});
    auto cubes = holder->addComponent<game::PlayersCube>();
    for (int k = 0; k < 2; ++k) {
        auto c = child(holder, indexed("cubes", static_cast<size_t>(k)));
        c->setLocalPosition({-static_cast<float>(k), 0.5f, 2.0f * static_cast<float>(k)});
        cubes->cubes.push_back(c);
        auto d = child(holder, indexed("dropcubes", static_cast<size_t>(k)));
        d->setLocalPosition({-static_cast<float>(k), 0.5f, 6.0f + 2.0f * static_cast<float>(k)});
        cubes->dropcubes.push_back(d);
    }
}

}  // namespace

void addLevelScenery(engine::Ref<engine::SceneObject> levelRoot, int levelNumber, float roadLength) {
    auto group = child(levelRoot, "Scenery");
    addPedestrians(group, levelNumber, roadLength);
    addLoopMover(levelRoot, group, levelNumber, roadLength);
    addWindmills(group, levelNumber, roadLength);
    addStopCrossing(group, levelNumber, roadLength);
    addCubes(group, roadLength);
}

// ---- menu scenery -----------------------------------------------------------------------------------

void addMenuScenery(engine::Scene& scene, engine::Ref<engine::SceneObject> garageCam,
                    engine::Ref<engine::SceneObject> target) {
    garageCam->addComponent<game::CameraRotate>()->target = target;

    auto preset = scene.root("SkyPreset");
    auto sky = preset->addComponent<game::ChangeSkybox>();
    sky->skybox1 = "DaySky";
    sky->evening = false;
    sky->raining = false;
    sky->rain = child(preset, "rain", false);
    auto light = child(preset, "directionLight");
    light->setEulerAngles({50.0f, -30.0f, 0.0f});
    light->addComponent<engine::Light>();
    sky->directionLight = light;
}

}  // namespace scenes
