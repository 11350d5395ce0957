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

    [[nodiscard]] bool isTrigger() const { return trigger_; }
    [[nodiscard]] glm::vec3 center() const { return center_; }
    [[nodiscard]] glm::vec3 size() const { return size_; }
    // The shape is set through these, so the physics looks at the boxes' shapes only after a change.
    void setTrigger(bool on) {
        trigger_ = on;
        ++shapeChanges_;
    }
    void setCenter(glm::vec3 c) {
        center_ = c;
        ++shapeChanges_;
    }
    void setSize(glm::vec3 s) {
        size_ = s;
        ++shapeChanges_;
    }
    /// Shape changes of any collider so far.
    [[nodiscard]] static uint64_t shapeChanges() { return shapeChanges_; }

    /// The rigid body this collider belongs to: on its object or the nearest parent (or none).
    [[nodiscard]] Ref<Rigidbody> attachedRigidbody() const;
    /// Whether the box takes part in contacts now.
    [[nodiscard]] bool participates() const;
    /// Whether two boxes overlap in world space (separating-axis test on the oriented boxes).
    [[nodiscard]] bool overlaps(const BoxCollider& other) const;

private:
    bool trigger_ = false;
    glm::vec3 center_{0.0f};
    glm::vec3 size_{1.0f};
    inline static uint64_t shapeChanges_ = 0;
};

}  // namespace engine
