#pragma once
// A camera circling a fixed point while it keeps looking at it (the garage view).
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace game {

/// Orbits the object about the vertical axis through its target's start position.
class CameraRotate : public engine::Component {
public:
    /// The object whose position at scene start becomes the orbit centre.
    engine::Ref<engine::SceneObject> target;
    /// Factor on the turn rate of 20 degrees per second; negative turns the other way.
    float speedMod = 1.0f;

    /// Takes the orbit centre and turns toward it.
    void start() override;
    /// Turns about the centre by this frame's share of game time.
    void update() override;

private:
    glm::vec3 point{0.0f};
};

}  // namespace game
