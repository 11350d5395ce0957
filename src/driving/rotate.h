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
};

}  // namespace game
