#pragma once
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

/// A box collider placed in the world, with what the overlap test needs of it worked out once: the
/// physics keeps one per box in play and works it out again only when the box moved or changed shape.
struct WorldBox {
    glm::vec3 origin;  // the object's world position: the centre of the cheap sphere reject
    float halfDiagonal;
    float centerOffset;  // the length of the collider's centre, in its object's space
    glm::vec3 center;
    std::array<glm::vec3, 3> axis;
    glm::vec3 half;
};

/// The box of a collider with that centre and size, on an object at that world position and rotation.
[[nodiscard]] WorldBox placeBox(glm::vec3 center, glm::vec3 size, glm::vec3 position, glm::quat rotation);
/// Whether two placed boxes overlap (separating-axis test, after a sphere reject around the origins).
[[nodiscard]] bool boxesOverlap(const WorldBox& a, const WorldBox& b);

}  // namespace engine
