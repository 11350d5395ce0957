#pragma once
// Where the level layout and the menu layout hand over to the driving controls, cameras and scenery.
#include <array>

#include "platform/engine/ref.h"
#include "platform/engine/scene.h"

namespace scenes {

/// What the level layout has built that the driving rig hangs its objects on.
struct GameplayRig {
    engine::Ref<engine::SceneObject> controls;        // root of the on-screen driving controls (HUD)
    engine::Ref<engine::SceneObject> hud;             // the HUD canvas (for the camera and dashboard buttons)
    engine::Ref<engine::SceneObject> selectControls;  // the control-scheme panel opened on level 3
    engine::Ref<engine::SceneObject> driveCamera;     // DriveCamera; carries vehicle::DrivingCamera, child 0 its view
    std::array<engine::Ref<engine::SceneObject>, 4> buses;  // players[0..3]
    engine::Ref<engine::SceneObject> world;           // a root for further scene objects
};

/// What the level layout wires into its own components from the rig.
struct DrivingRig {
    engine::Ref<engine::SceneObject> leftBtn;
    engine::Ref<engine::SceneObject> rightBtn;
    engine::Ref<engine::SceneObject> sterrWheel;
    engine::Ref<engine::SceneObject> animCam;
};

/// Builds the control-scheme groups, the camera cycle, the dashboard view and the cut-scene camera.
DrivingRig buildDrivingRig(engine::Scene& scene, const GameplayRig& rig);

/// Adds walkers, waypoint movers, spinners and "Object_stop" walkers crossing a stop volume to one level,
/// along a road running from z = 0 to z = roadLength under `levelRoot`.
void addLevelScenery(engine::Ref<engine::SceneObject> levelRoot, int levelNumber, float roadLength);

/// Makes the garage camera orbit its target and applies the menu's sky preset.
void addMenuScenery(engine::Scene& scene, engine::Ref<engine::SceneObject> garageCam,
                    engine::Ref<engine::SceneObject> target);

}  // namespace scenes
