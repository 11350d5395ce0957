#pragma once
// A constant spinner (windmill blades, signs).
#include "platform/engine/component.h"

namespace game {

/// Spins the object about its own z axis.
class rotate : public engine::Component {
public:
    /// Degrees per second of game time; negative spins the other way.
    float turnSpeed = 1.0f;

    /// Turns by this frame's share.
    void update() override;

private:
    // The last frame's turn: frames of the same length turn by the same quaternion, worked out once.
    uint32_t angleBits_ = 0;
    bool turnKnown_ = false;
    glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game
