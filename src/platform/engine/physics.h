#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/box_overlap.h"
#include "platform/engine/broad_phase.h"
#include "platform/engine/ref.h"

namespace engine {

class BoxCollider;
class Component;
class Dispatcher;
class Rigidbody;
class SceneObject;

/// The physics step: moves non-kinematic bodies, then finds trigger contacts that began since the last
/// step (a pair of overlapping boxes, one a trigger, one on a rigid body) and tells both sides.
class Physics {
public:
    /// Makes a contact between the two colliders begin at the next step, wherever they are.
    void injectContact(Ref<BoxCollider> self, Ref<BoxCollider> other);

    [[nodiscard]] size_t colliderCount() const { return colliders_.size(); }

private:
    friend class Engine;       // it steps the physics and hands it the world's components
    friend class SceneObject;  // it tells when an object with a box in play moved
    friend class TestAccess;   // the engine tests' corruption helper; nothing in src/ defines it

    /// Frame step 5; `activity` changes whenever an object was switched on or off since the last step.
    void step(float dt, uint64_t activity, Dispatcher& dispatcher);
    /// Rebuilds the body and collider lists from the world's components (after a structure change).
    void rebuild(const std::vector<std::shared_ptr<Component>>& components);
    /// Puts a collider attached to a live object at position `at` of the collider list (its place in
    /// scene order), without a rebuild: entries after it move up one.
    void insertCollider(size_t at, BoxCollider& collider);

    // Plain pointers stay valid until the next rebuild: objects and components leave the world only at a
    // scene switch or frame step 9, and both rebuild the lists.
    struct Entry {
        BoxCollider* collider;
        Rigidbody* body;  // the body it belongs to, or null
        SceneObject* bodyObject;
        SceneObject* object;  // the collider's own
    };
    // A box in play: its reach for the broad phase is around its object's origin, the same sphere as the
    // exact test's first reject, so no pair that test would pass is left out.
    struct Bound {
        // What the per-step check reads, first: the box as of the last step. A pair of unchanged boxes
        // overlaps now exactly when it did then, without the exact test.
        const SceneObject* object;
        const BoxCollider* collider;
        uint64_t version;
        glm::vec3 center, size;
        bool trigger;
        bool seen;
        bool unchanged;
        bool body;
        bool placed;     // boxes_ holds this box as it is now
        bool told;       // its slot is in told_
        bool looked;     // looked at in this step's refresh
        uint32_t entry;  // index into colliders_
        uint64_t id;     // the collider's: the pair key without a visit to the collider
        float radius;    // of the reach, worked out again only when the box's size or centre changed
    };
    void readInPlay();
    void layOutBounds();
    void refreshBounds();
    void refreshBound(uint32_t k);
    /// Whether the next refresh looks at every box, not only at those told moved.
    [[nodiscard]] bool looksAtAll() const;
    /// The object whose first box in play sits at `slot` moved (or, after a change of the set, an object
    /// that no longer has one: the look finds nothing changed).
    void boxMoved(uint32_t slot) {
        if (slot < bounds_.size() && !bounds_[slot].told) {
            bounds_[slot].told = true;
            told_.push_back(slot);
        }
    }
    void consider(uint32_t x, uint32_t y);
    const WorldBox& placed(uint32_t k);
    void deliver(const Entry& a, const Entry& b, Dispatcher& dispatcher);
    static void tell(SceneObject& object, BoxCollider& other, Dispatcher& dispatcher);

    std::vector<Rigidbody*> bodies_;
    std::vector<Entry> colliders_;
    std::vector<size_t> active_;      // indices into colliders_ whose object is active in the hierarchy
    std::vector<size_t> takingPart_;  // of those, the enabled ones: in play this step
    // The boxes in play (takingPart_'s), and the grid that pairs them, kept until that set changes.
    std::vector<Bound> bounds_;
    std::vector<WorldBox> boxes_;  // bounds_'s boxes placed in the world as of the last step
    // Only boxes whose object was told moved are looked at, unless a collider's shape changed, the set was
    // laid out again, or an object's boxes do not sit side by side in it (then every box, every step).
    std::vector<uint32_t> told_;
    std::vector<uint32_t> looked_;
    std::vector<uint32_t> changed_;  // the boxes found changed at the last step
    bool lookAtAll_ = true;
    bool sideBySide_ = true;
    uint64_t shapesSeen_ = 0;  // BoxCollider::shapeChanges() at the last refresh
    BroadPhase broad_;
    std::vector<std::pair<uint32_t, uint32_t>> candidates_;
    std::vector<size_t> inPlay_;  // scratch: the set read again, compared with takingPart_
    std::vector<bool> bodyFlags_;
    bool boundsStale_ = true;   // the set in play changed (or the collider list was rebuilt): lay bounds_ out
    bool inPlayStale_ = true;   // an object was switched or a collider attached: read the set in play again
    uint64_t enabledSeen_ = 0;  // EnabledFlag::changes() when the set in play was last read
    uint64_t activitySeen_ = ~uint64_t{0};
    std::vector<std::pair<uint64_t, uint64_t>> touching_;  // sorted pairs of collider ids
    std::vector<std::pair<uint64_t, uint64_t>> now_;
    std::vector<std::pair<uint64_t, uint64_t>> overlapped_;  // sorted pairs that overlapped at the last step
    std::vector<std::pair<size_t, size_t>> began_;
    std::vector<std::pair<Ref<BoxCollider>, Ref<BoxCollider>>> injected_;
};

}  // namespace engine
