#include "platform/engine/box_collider.h"

#include <array>
#include <cmath>

#include "platform/engine/rigidbody.h"

namespace engine {
namespace {
struct Box {
    glm::vec3 c;
    std::array<glm::vec3, 3> axis;
    glm::vec3 half;
};

Box worldBox(const BoxCollider& b, glm::vec3 position, glm::quat q) {
    return Box{position + q * b.center, {q * glm::vec3(1, 0, 0), q * glm::vec3(0, 1, 0), q * glm::vec3(0, 0, 1)},
               glm::abs(b.size) * 0.5f};
}

float radius(const Box& b, glm::vec3 axis) {
    float r = 0;
    for (int i = 0; i < 3; ++i) r += b.half[i] * std::abs(glm::dot(b.axis[i], axis));
    return r;
}

bool separated(const Box& a, const Box& b, glm::vec3 axis) {
    if (glm::dot(axis, axis) < 1e-10f) return false;  // parallel edges: that cross axis says nothing
    axis = glm::normalize(axis);
    return std::abs(glm::dot(b.c - a.c, axis)) > radius(a, axis) + radius(b, axis);
}
}  // namespace

Ref<Rigidbody> BoxCollider::attachedRigidbody() const {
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
    // Cheap sphere reject first, around the objects' origins: most pairs are far apart.
    glm::vec3 d = pb - pa;
    float reach = glm::length(size) * 0.5f + glm::length(center) + glm::length(other.size) * 0.5f +
                  glm::length(other.center);
    if (glm::dot(d, d) > reach * reach) return false;
    Box a = worldBox(*this, pa, qa), b = worldBox(other, pb, qb);
    for (int i = 0; i < 3; ++i) {
        if (separated(a, b, a.axis[i]) || separated(a, b, b.axis[i])) return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(a, b, glm::cross(a.axis[i], b.axis[j]))) return false;
    return true;
}

}  // namespace engine
