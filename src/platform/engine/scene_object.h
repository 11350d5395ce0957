#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/component_type.h"
#include "platform/engine/engine_assert.h"
#include "platform/engine/ref.h"
#include "platform/engine/run_id.h"
#include "platform/engine/scene_memory.h"

namespace engine {

class Component;

/// A node of the scene: name, tag, active flag, parent and ordered children, a transform, components.
/// Owned by its scene (or its parent) through shared_ptr; everything else holds it through Ref.
class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    explicit SceneObject(std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    /// A number unique in this run, kept by every Ref to the object.
    [[nodiscard]] uint64_t id() const { return id_; }
    [[nodiscard]] const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    /// The object's own flag.
    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    /// Its own flag and every parent's.
    [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Switches the object; components of a subtree that becomes active for the first time are created.
    void setActive(bool active);

    [[nodiscard]] Ref<SceneObject> parent() const;
    [[nodiscard]] size_t childCount() const { return children_.size(); }
    /// Child i; throws std::out_of_range.
    [[nodiscard]] Ref<SceneObject> child(size_t i) const { return children_.at(i); }
    [[nodiscard]] const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }
    /// Makes a new child at the end of the list.
    Ref<SceneObject> addChild(std::string name);

    /// Adds a component; on an object already live and active it is created (awake) at once.
    template <class T>
    Ref<T> addComponent() {
        auto c = makeInScene<T>();
        c->overridesUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
        c->type_ = componentType<T>();
        Ref<T> handle(c);
        attach(std::move(c));
        return handle;
    }
    /// The first component of type T, or an unset Ref (defined with Component, in component.h).
    template <class T>
    [[nodiscard]] Ref<T> getComponent() const;
    /// The same component without a handle, or nullptr: for code that uses it at once (a hook that runs
    /// every frame need not touch the reference counts of a handle it drops at its end).
    template <class T>
    [[nodiscard]] T* componentOrNull() const;
    [[nodiscard]] const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Transform. Local values are relative to the parent; world values account for every parent.
    [[nodiscard]] glm::vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(glm::vec3 p) {
        if (sameBits(p, localPosition_)) return;  // a mover at rest keeps its subtree's world transforms
        localPosition_ = p;
        moved();
    }
    [[nodiscard]] glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(glm::quat q) {
        q = glm::normalize(q);
        if (sameBits(q, localRotation_)) return;
        localRotation_ = q;
        turnedSelf();
    }
    [[nodiscard]] glm::vec3 position() const;
    /// World position and rotation together (kept from the last time, unless something above moved).
    void worldTransform(glm::vec3& position, glm::quat& rotation) const;
    /// Changes whenever the world transform was worked out anew (something above or the object moved).
    [[nodiscard]] uint64_t worldVersion() const {
        if (worldStale_) computeWorld();
        return worldVersion_;
    }
    void setPosition(glm::vec3 world);
    [[nodiscard]] glm::quat rotation() const;
    void setRotation(glm::quat world);
    /// World rotation as Euler angles in degrees (x, y, z), applied in z, x, y order.
    [[nodiscard]] glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    /// Turns the object so that its forward (+z) axis points at the world point.
    void lookAt(glm::vec3 point);
    /// Rotates about the axis through a world point; moves the object and turns it by the same rotation.
    void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    /// Rotates by Euler angles in degrees about the object's own axes.
    void rotateSelf(glm::vec3 degrees);
    /// Rotates by a turn about the object's own axes (rotateSelf with the turn's quaternion worked out).
    void rotateSelf(glm::quat turn) { setLocalRotation(localRotation_ * turn); }
    /// The object's forward (+z) direction in world space.
    [[nodiscard]] glm::vec3 forward() const;

    /// Marks the object to survive scene loads (only a root object can).
    void setDontDestroyOnLoad() {
        BUSGAME_ASSERT(parent_ == nullptr, "only a root object can survive scene loads");
        dontDestroyOnLoad_ = true;
    }
    [[nodiscard]] bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
    /// Marks the object for destruction at the end of the frame; it is gone after that.
    void destroy();
    [[nodiscard]] bool markedForDestruction() const { return destroyed_; }

    /// Whether the object belongs to the live world (its components may be created).
    [[nodiscard]] bool live() const { return live_; }

    /// Euler angles in degrees (z, x, y order) to a rotation, and back (each angle in [0, 360)).
    static glm::quat eulerToQuat(glm::vec3 degrees);
    static glm::vec3 quatToEuler(glm::quat q);

private:
    // Bringing objects into the world and taking them out is the engine's business.
    friend class Engine;
    friend class Scene;
    friend class SceneManager;
    friend class Physics;     // it marks the objects whose boxes are in play (boxSlot_)
    friend class TestAccess;  // the engine tests' corruption helper; nothing in src/ defines it

    void attach(std::shared_ptr<Component> c);
    void setLive(bool live);
    void detachChildMarked();
    // Equal to the bit (so -0 and +0 differ): only then is skipping the write unobservable.
    template <class V>
    static bool sameBits(const V& a, const V& b) {
        // Lane by lane: a value just worked out sits in 4-byte stores, and one 8-byte load over two of
        // them cannot be forwarded from the stores (a stall on every position written).
        bool same = true;
        for (int i = 0; i < V::length(); ++i)
            same &= std::bit_cast<uint32_t>(a[i]) == std::bit_cast<uint32_t>(b[i]);
        return same;
    }
    void refreshActive(bool parentActive);
    // The local transform changed: the world transforms of this subtree are worked out again when asked.
    // A change of position leaves every world rotation as it was; a turn (turned()) takes them too.
    void moved();
    void tellPhysicsMoved() const;
    void turned();
    // turned() for the object's own local rotation: under an unturned parent a current object stays current.
    void turnedSelf();
    void computeWorld() const;
    void notifyDisable();
    /// Creates and enables the components of this active subtree, parent first.
    void wake();

    std::string name_;
    uint64_t id_ = newRunId();
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool live_ = false;
    bool dontDestroyOnLoad_ = false;
    bool destroyed_ = false;
    // The parent owns its children, so a child in the tree never outlives it; the destructor clears the
    // link of any child that someone still holds. A plain pointer keeps world transforms cheap.
    SceneObject* parent_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // World transform as of the last question. Stale means stale for the whole subtree too (moved() stops
    // at a stale object for that reason), so a fresh object always has a fresh parent.
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool worldStale_ = true;
    // The world rotation needs working out too (implies worldStale_, and holds for the whole subtree).
    mutable bool rotationStale_ = true;
    // Whether worldRotation_ is the identity, bit for bit: read by every child's sums.
    mutable bool worldIdentity_ = true;
    // Where the physics keeps this object's first box in play, told when the world transform goes stale
    // (the physics then looks only at boxes that moved). A left-over slot only costs the physics a look.
    uint32_t boxSlot_ = kNoBox;
    mutable uint64_t worldVersion_ = 0;
    static constexpr uint32_t kNoBox = ~uint32_t{0};
};

}  // namespace engine
