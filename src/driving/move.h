#pragma once
// A waypoint mover gliding around a loop of positions and orientations, one hundredth of the way per frame.
#include <glm/glm.hpp>
#include <vector>

#include "platform/engine/component.h"

namespace game {

/// Heads for each waypoint in turn, turning toward the orientation that goes with it.
class Move : public engine::Component {
public:
    /// Waypoints in world space, visited in order and then from the first again.
    std::vector<glm::vec3> points;
    /// Euler angles in degrees, one per waypoint: the orientation aimed at while heading for points[k].
    std::vector<glm::vec3> orients;
    /// Arrival tolerance, compared with the squared distance (d units is written d * d).
    float accuracy = 0.0f;

    /// Heads for the first waypoint.
    void start() override;
    /// One step of the approach; on arrival the next waypoint is taken.
    void update() override;

    /// Whether the squared distance between a and b is below accuracy.
    [[nodiscard]] bool V3Equal(glm::vec3 a, glm::vec3 b) const;

private:
    // At least one point, and an orientation for every point; anything less leaves the mover still.
    [[nodiscard]] bool wellFormed() const;

    glm::vec3 currentPosiition{0.0f};
    glm::vec3 targetPos{0.0f};
    glm::vec3 targetOr{0.0f};
    glm::quat targetTurn{1.0f, 0.0f, 0.0f, 0.0f};  // targetOr as a quaternion, worked out when it changes
    size_t indexp = 0;
    size_t indexo = 0;
};

}  // namespace game
