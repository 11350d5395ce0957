#pragma once
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace engine {

/// A physics body. While not kinematic the physics step moves its object by its velocity.
class Rigidbody final : public Component {
public:
    bool isKinematic = false;
    /// World units per second.
    glm::vec3 velocity{0.0f};
    /// Degrees per second about the world up axis.
    float yawRate = 0.0f;
};

}  // namespace engine
