#pragma once
// The camera button's view cycle: driving view, the selected bus's two fixed views, driving view again.
#include <vector>

#include "platform/engine/component.h"

namespace game {

/// Cycles the views of the bus chosen in the menu and holds the cut-scene camera.
class CameraChange : public engine::Component {
public:
    /// The level's CameraChange, set when the component is created.
    static engine::Ref<CameraChange> instance;

    /// View cameras: bus b has fixed views 2b and 2b+1 and its extra camera at 8+b (12 entries).
    std::vector<engine::Ref<engine::SceneObject>> Camera;
    /// One body object per bus (4 entries).
    std::vector<engine::Ref<engine::SceneObject>> BusBody;
    /// The vehicle package's driving camera; child 0 is its view, its DrivingCamera carries the orbit flag.
    engine::Ref<engine::SceneObject> DriveMainCamera;
    /// The cut-scene camera, switched by the trigger handling.
    engine::Ref<engine::SceneObject> AnimCam;

    /// Registers the instance.
    void awake() override;
    /// Starts in the driving view.
    void start() override;

    /// One press of the camera button: the next view of the cycle.
    void ChangeCamera();

private:
    // 0: driving view, 1: first fixed view, 3: second fixed view; other values only after a failed step.
    int i = 0;
};

}  // namespace game
