#pragma once
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace engine {

class Rigidbody;

/// An oriented box in its object's space. Trigger boxes report contacts instead of blocking.
class BoxCollider : public Component {
public:
    bool enabled = true;
    bool isTrigger = false;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    /// The rigid body this collider belongs to: on its object or the nearest parent (or none).
    [[nodiscard]] Ref<Rigidbody> attachedRigidbody() const;
    /// Whether the box takes part in contacts now.
    [[nodiscard]] bool participates() const;
    /// Whether two boxes overlap in world space (separating-axis test on the oriented boxes).
    [[nodiscard]] bool overlaps(const BoxCollider& other) const;
};

}  // namespace engine
