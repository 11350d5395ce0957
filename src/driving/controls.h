#pragma once
// The player's choice of control scheme: persisted, re-applied at every scene start, handed to the vehicle.
#include <string_view>

#include "platform/engine/component.h"
#include "platform/vehicle/mobile_control_type.h"

namespace game {

/// Switches between touch buttons, tilt and steering wheel, and the left/right hand marks.
class Controls : public engine::Component {
public:
    /// The level's Controls, set when the scene starts (not at creation).
    static engine::Ref<Controls> instance;

    /// On-screen group of the touch-button scheme.
    engine::Ref<engine::SceneObject> btn;
    /// On-screen group of the tilt scheme.
    engine::Ref<engine::SceneObject> tilt;
    /// On-screen group of the steering-wheel scheme.
    engine::Ref<engine::SceneObject> steering;
    /// Second object of the touch-button scheme, switched with btn.
    engine::Ref<engine::SceneObject> btn1;
    /// Second object of the tilt scheme, switched with tilt.
    engine::Ref<engine::SceneObject> tilt1;
    /// Second object of the steering-wheel scheme, switched with steering.
    engine::Ref<engine::SceneObject> steering1;
    /// Left-hand option button; child 1 is its mark.
    engine::Ref<engine::SceneObject> leftHandBtn;
    /// Right-hand option button; child 1 is its mark.
    engine::Ref<engine::SceneObject> Right_handBtn;
    /// The controls settings panel that Back closes.
    engine::Ref<engine::SceneObject> settingpanel;

    /// Restores the stored scheme (or writes the first-start default).
    void start() override;

    /// Chooses the touch-button scheme.
    void selectBtns();
    /// Chooses the tilt (gyro) scheme.
    void selectTilt();
    /// Chooses the steering-wheel scheme.
    void selectSteering();
    /// Shows the left-hand mark and hides the right-hand one.
    void lefthandControl();
    /// Shows the right-hand mark and hides the left-hand one.
    void OffBtn();
    /// Closes the settings panel and resumes normal game speed.
    void Back();

private:
    void choose(std::string_view key, vehicle::MobileControlType type);
};

}  // namespace game
