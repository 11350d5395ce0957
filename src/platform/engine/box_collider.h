#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace engine {

class Rigidbody;

/// A collider's enabled flag: a bool to read and write, which counts the switches of every collider so
/// the physics reads the boxes in play again only after one.
class EnabledFlag {
public:
    EnabledFlag& operator=(bool on) {
        if (on != on_) ++changes_;
        on_ = on;
        return *this;
    }
    operator bool() const { return on_; }  // NOLINT: read as the plain flag it stands for
    /// Switches of any collider's flag so far.
    [[nodiscard]] static uint64_t changes() { return changes_; }

private:
    bool on_ = true;
    inline static uint64_t changes_ = 0;
};

/// An oriented box in its object's space. Trigger boxes report contacts instead of blocking.
class BoxCollider final : public Component {
public:
    EnabledFlag enabled;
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
