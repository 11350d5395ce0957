#include "scenes/gameplay_layout.h"

#include <array>
#include <string>
#include <utility>

#include "level/level_manager.h"
#include "level/main_manager.h"
#include "level/player_collision.h"
#include "platform/engine/animator.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/full_screen_panel.h"
#include "platform/engine/image.h"
#include "platform/engine/light.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/sound.h"
#include "platform/engine/text.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/driving_camera.h"
#include "scenes/driving_rig.h"
#include "scenes/level_content.h"
#include "scenes/object_names.h"

namespace scenes {
namespace {

using engine::Ref;
using engine::SceneObject;
using game::MainManager;
using Op = void (MainManager::*)();

struct BusShape {
    float length;
    float width;
};
// Garage order; the lengths match the garage cards of the menu.
constexpr std::array<BusShape, 4> kBuses{{{10.4f, 2.55f}, {12.0f, 2.55f}, {18.1f, 2.55f}, {13.6f, 2.55f}}};

Ref<SceneObject> child(const Ref<SceneObject>& parent, std::string name, bool active = true) {
    auto o = parent->addChild(std::move(name));
    if (!active) o->setActive(false);
    return o;
}

Ref<SceneObject> sound(const Ref<SceneObject>& parent, std::string name, bool loop = false) {
    auto o = child(parent, std::move(name), false);
    o->addComponent<engine::Sound>()->loop = loop;
    return o;
}

// Calls through the Ref, so a press after the scene is gone fails instead of touching freed memory.
Ref<SceneObject> button(const Ref<SceneObject>& parent, const std::string& opName, const Ref<MainManager>& mm,
                        Op op) {
    auto o = parent->addChild(opName);
    o->addComponent<engine::Image>();
    o->addComponent<engine::Button>()->bind(opName, [mm, op] { (mm.get()->*op)(); });
    return o;
}

struct Bus {
    Ref<SceneObject> root;
    Ref<SceneObject> trigger;
};

// One bus of the garage, laid out inactive in the depot: child 0 its cabin (off; the camera cycle switches
// it off again), the body's trigger volume, and "Lights (l)" with its two night lights first. The driving
// rig adds the body and the view cameras after these.
Bus buildBus(engine::Scene& scene, size_t index) {
    const BusShape shape = kBuses[index];
    auto bus = scene.root(indexed("players", index));
    bus->setActive(false);
    bus->setPosition({-30.0f - 6.0f * static_cast<float>(index), 0.0f, -40.0f});
    bus->addComponent<engine::Rigidbody>();
    bus->addComponent<vehicle::CarController>();
    child(bus, "Interior", false)->addComponent<engine::MeshRenderer>();
    auto trigger = bus->addChild("Bus_Body_Trigger");
    auto box = trigger->addComponent<engine::BoxCollider>();
    box->setTrigger(true);
    box->setCenter({0.0f, 1.6f, 0.0f});
    box->setSize({shape.width, 3.2f, shape.length});
    auto lights = bus->addChild("Lights (l)");
    for (const char* name : {"HeadLightLeft", "HeadLightRight"}) {
        auto l = child(lights, name, false);
        l->addComponent<engine::Light>()->color = {1.0f, 0.95f, 0.8f, 1.0f};
    }
    child(lights, "TailLights")->addComponent<engine::Light>()->color = {1.0f, 0.1f, 0.1f, 1.0f};
    return {bus, trigger};
}

// Every button of the subtree that has no lock of its own refuses presses while `cover` shows.
void lockUnder(const SceneObject& object, const Ref<SceneObject>& cover) {
    for (const auto& c : object.components())
        if (c->type() == engine::componentType<engine::Button>())
            if (auto* b = static_cast<engine::Button*>(c.get()); !b->lockMarker) b->lockMarker = cover;
    for (const auto& child : object.children()) lockUnder(*child, cover);
}

}  // namespace

void buildGamePlay(engine::Scene& scene) {
    // Content first: the level manager activates one level and one bus while it is created, and those
    // roots must already have been passed by the scene's own activation pass.
    LevelObjects content = buildLevels(scene);
    std::array<Bus, 4> built;
    std::array<Ref<SceneObject>, 4> buses;
    for (size_t i = 0; i < built.size(); ++i) {
        built[i] = buildBus(scene, i);
        buses[i] = built[i].root;
    }

    auto environment = scene.root("Environment");
    auto dirLight = child(environment, "DirLight");
    dirLight->addComponent<engine::Light>()->color = {1.0f, 0.96f, 0.88f, 1.0f};
    auto nightlight = child(environment, "nightlight", false);
    nightlight->addComponent<engine::Light>()->color = {0.35f, 0.4f, 0.6f, 1.0f};
    auto rain = child(environment, "Rain", false);
    auto wallDay = child(environment, "Walls[0]");
    auto wallNight = child(environment, "Walls[1]", false);

    auto sounds = scene.root("Sounds");
    auto hitSound = sound(sounds, "hitSound");
    auto failsound = sound(sounds, "failsound");
    auto compsound = sound(sounds, "compsound");
    auto completeSound = sound(sounds, "completeSound");
    auto brakeAudio = sound(sounds, "BrakeAudio");
    auto reverseAudio = sound(sounds, "ReverseAudio", true);

    auto driveCamera = scene.root("DriveCamera");
    driveCamera->addComponent<vehicle::DrivingCamera>();
    driveCamera->addChild("DriveCameraView");

    auto managers = scene.root("GameManager");
    auto lm = managers->addComponent<game::LevelManager>();
    auto mm = managers->addComponent<MainManager>();

    // The HUD: engine and seat-belt controls appear with their states; the gas sits in the controls.
    auto canvas = scene.root("Canvas");
    auto hud = canvas->addChild("HUD");
    button(hud, "OnPauseClick", mm, &MainManager::OnPauseClick);
    auto lvlNum = hud->addChild("Lvl_num")->addComponent<engine::Text>();
    auto hitsCout = hud->addChild("HitsCout")->addComponent<engine::Text>();
    hitsCout->text = "0";
    auto engineOff = child(hud, "EngineOff", false);
    button(engineOff, "StartEngine", mm, &MainManager::StartEngine);
    auto engineOn = child(hud, "EngineOn", false);
    auto seatBeltOn = child(hud, "SeatBeltOn", false);
    button(seatBeltOn, "StartBus", mm, &MainManager::StartBus);
    auto seatBeltOff = child(hud, "SeatBeltOff", false);
    auto controls = hud->addChild("Controls");
    auto gasBtn = controls->addChild("GasBtn");
    gasBtn->addComponent<engine::Image>();
    gasBtn->addComponent<engine::Animator>();
    gasBtn->addChild("GasPedal")->addComponent<engine::Image>();
    gasBtn->addChild("GasHint")->addComponent<engine::Image>()->enabled = false;
    // The pedals are the vehicle's input (the gas and brake keys of a front-end). brakePlayer hides and
    // freezes the bus, so no control a player slows down with is bound to it.
    button(controls, "reverseAudioDown", mm, &MainManager::reverseAudioDown);
    button(controls, "reverseSoundOff", mm, &MainManager::reverseSoundOff);
    auto selectControls = child(hud, "SelectControls", false);

    auto completeMenu = child(canvas, "levelCompleteMenu", false);
    button(completeMenu, "OnRestartClick", mm, &MainManager::OnRestartClick);
    auto nextBtn = completeMenu->addChild("NextBtn");
    button(nextBtn, "OnNextClick", mm, &MainManager::OnNextClick);
    auto homeBtn = completeMenu->addChild("HomeBtn");
    button(homeBtn, "OnHomeClick", mm, &MainManager::OnHomeClick);
    auto goodJobMenu = child(canvas, "goodJobMenu", false);
    auto failMenu = child(canvas, "levelFailMenu", false);
    button(failMenu, "OnRestartClick", mm, &MainManager::OnRestartClick);
    button(failMenu, "OnHomeClick", mm, &MainManager::OnHomeClick);
    auto pauseMenu = child(canvas, "pauseMenu", false);
    button(pauseMenu, "OnResumeClick", mm, &MainManager::OnResumeClick);
    button(pauseMenu, "OnRestartClick", mm, &MainManager::OnRestartClick);
    button(pauseMenu, "OnHomeClick", mm, &MainManager::OnHomeClick);
    auto fadepanel = child(canvas, "fadepanel", false);
    fadepanel->addComponent<engine::Image>();
    auto fadeImage = child(canvas, "fadeImage", false);
    fadeImage->addComponent<engine::Image>();
    auto loadingPanel = child(canvas, "loadingPanel", false);
    loadingPanel->addComponent<engine::Image>();
    // The menus and the loading panel fill the screen and take the presses of what they cover (the pause
    // button under an outcome menu); the fade and the cut-scene overlay are dims, so pause stays pressable.
    for (const auto& menu : {completeMenu, failMenu, pauseMenu, loadingPanel})
        menu->addComponent<engine::FullScreenPanel>();

    auto world = scene.root("World");

    lm->levels = std::move(content.levels);
    lm->startPos = std::move(content.startPos);
    lm->players.assign(buses.begin(), buses.end());
    lm->Walls = {wallDay, wallNight};
    lm->Skybox = {"DaySky", "NightSky"};
    lm->Rain = rain;
    lm->DirLight = dirLight;
    lm->hitSound = hitSound;
    lm->nightlight = nightlight;
    lm->HitsCout = hitsCout;

    // Each bus carries its own trigger handling; only the one in play is ever created.
    for (const auto& bus : built) {
        auto pc = bus.root->addComponent<game::PlayerCollision>();
        pc->fadepanel = fadepanel;
        pc->failsound = failsound;
        pc->compsound = compsound;
        pc->Controls = controls;
        pc->fadeImage = fadeImage;
        pc->Bus_Body_Trigger = bus.trigger;
    }

    GameplayRig rig;
    rig.controls = controls;
    rig.hud = hud;
    rig.selectControls = selectControls;
    rig.driveCamera = driveCamera;
    rig.buses = buses;
    rig.world = world;
    DrivingRig driving = buildDrivingRig(scene, rig);
    // Until the driving rig provides the steering controls, the level brings simple ones of its own.
    if (!driving.leftBtn) driving.leftBtn = controls->addChild("LeftBtn");
    if (!driving.rightBtn) driving.rightBtn = controls->addChild("RightBtn");
    if (!driving.sterrWheel) driving.sterrWheel = controls->addChild("SterrWheel");

    mm->completeSound = completeSound;
    mm->levelCompleteMenu = completeMenu;
    mm->goodJobMenu = goodJobMenu;
    mm->levelFailMenu = failMenu;
    mm->loadingPanel = loadingPanel;
    mm->pauseMenu = pauseMenu;
    mm->BrakeAudio = brakeAudio;
    mm->ReverseAudio = reverseAudio;
    mm->NextBtn = nextBtn;
    mm->LeftBtn = driving.leftBtn;
    mm->RightBtn = driving.rightBtn;
    mm->SterrWheel = driving.sterrWheel;
    mm->GasBtn = gasBtn;
    mm->HomeBtn = homeBtn;
    mm->DriveCamera = driveCamera;
    mm->EngineOff = engineOff;
    mm->EngineOn = engineOn;
    mm->SeatBeltOn = seatBeltOn;
    mm->SeatBeltOff = seatBeltOff;
    mm->SelectControls = selectControls;
    mm->Lvl_num = lvlNum;

    // The loading panel covers the whole screen, as on a phone: nothing under it takes a press. Without
    // this, pause and then home under the panel of a home press loaded the menu twice.
    for (const auto& root : scene.roots()) lockUnder(*root, loadingPanel);
}

}  // namespace scenes
