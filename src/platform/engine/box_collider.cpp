/*
 * Tests oriented boxes for overlap: placeBox moves each collider into world space, then
 * boxesOverlap tries a cheap sphere check before the separating-axis test. Scale plays no part,
 * only position and rotation.
 */
#include "platform/engine/box_collider.h"

#include <array>
#include <cmath>

#include "platform/engine/box_overlap.h"
#include "platform/engine/rigidbody.h"

namespace engine {
namespace {
// Half the length of the box's shadow on a unit axis: half sizes 1, 2, 3 seen along the box's own
// x give 1.
float radius(const WorldBox& b, glm::vec3 axis) {
    float r = 0;
    for (int i = 0; i < 3; ++i) r += b.half[i] * std::abs(glm::dot(b.axis[i], axis));
    return r;
}

bool separated(const WorldBox& a, const WorldBox& b, glm::vec3 axis) {
    if (glm::dot(axis, axis) < 1e-10f) return false;  // parallel edges: that cross axis says nothing
    axis = glm::normalize(axis);
    // Strictly greater, so touching boxes overlap: unit cubes with centers 1 apart give 1 > 0.5 +
    // 0.5, which is false.
    return std::abs(glm::dot(b.center - a.center, axis)) > radius(a, axis) + radius(b, axis);
}
}  // namespace

WorldBox placeBox(glm::vec3 center, glm::vec3 size, glm::vec3 position, glm::quat q) {
    return WorldBox{position,
                    glm::length(size) * 0.5f,
                    glm::length(center),
                    position + q * center,
                    {q * glm::vec3(1, 0, 0), q * glm::vec3(0, 1, 0), q * glm::vec3(0, 0, 1)},
                    glm::abs(size) * 0.5f};
}

bool boxesOverlap(const WorldBox& a, const WorldBox& b) {
    // Cheap sphere reject first, around the objects' origins: most pairs are far apart. The sum runs in
    // this order, so the answer does not depend on which side worked its terms out first.
    glm::vec3 d = b.origin - a.origin;
    // Distance is measured between origins, not box centers, so each center offset widens the
    // reach; without it an off-center box could be rejected wrongly.
    float reach = a.halfDiagonal + a.centerOffset + b.halfDiagonal + b.centerOffset;
    if (glm::dot(d, d) > reach * reach) return false;
    for (int i = 0; i < 3; ++i) {
        if (separated(a, b, a.axis[i]) || separated(a, b, b.axis[i])) return false;
    }
    // Face axes alone miss boxes that pass edge to edge; the nine cross products complete the 15
    // axes that decide it for two boxes.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(a, b, glm::cross(a.axis[i], b.axis[j]))) return false;
    return true;
}

Ref<Rigidbody> BoxCollider::attachedRigidbody() const {
    // Starts at the collider's own object, so the nearest body wins over one further up.
    for (Ref<SceneObject> o = gameObject(); o; o = o->parent())
        if (auto rb = o->getComponent<Rigidbody>()) return rb;
    return {};
}

bool BoxCollider::participates() const {
    if (!enabled) return false;
    auto* o = objectOrNull();
    return o && o->activeInHierarchy();
}

bool BoxCollider::overlaps(const BoxCollider& other) const {
    glm::vec3 pa, pb;
    glm::quat qa, qb;
    gameObject()->worldTransform(pa, qa);
    other.gameObject()->worldTransform(pb, qb);
    return boxesOverlap(placeBox(center_, size_, pa, qa), placeBox(other.center_, other.size_, pb, qb));
}

}  // namespace engine
