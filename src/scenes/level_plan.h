#pragma once
// The geometry of the 50 levels as plain data: the road's centre line, the obstacles beside and in the
// lane, the finish line, the cut-scene triggers, and a driving line that clears every obstacle. The layout
// builds the level objects from it; tests drive the driving line to prove each level can be finished.
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace scenes {

/// The data of one level, in the level root's space (the road runs from z = 0 to z = roadLength).
struct LevelPlan {
    /// A box placed on the road: centre, heading (degrees about +y) and size.
    struct Box {
        glm::vec3 centre{0.0f};
        float yaw = 0.0f;
        glm::vec3 size{1.0f};
    };
    /// An obstacle: its box, the side of the road it stands on (-1 left, +1 right) and how far it reaches
    /// into the road (0 for one standing beside it).
    struct Obstacle {
        Box box;
        float z = 0.0f;
        int side = 0;
        float intrusion = 0.0f;
    };

    int number = 0;
    float roadLength = 0.0f;
    float roadWidth = 0.0f;
    /// Road segments from start to end, each a flat box along the centre line.
    std::vector<Box> road;
    /// Where the bus starts and its heading.
    glm::vec3 startPosition{0.0f};
    float startYaw = 0.0f;
    std::vector<Obstacle> obstacles;
    /// The finish trigger across the road at its end.
    Box finishLine;
    /// Cut-scene trigger across the road ("Anim"), on some levels.
    std::optional<Box> cutScene;
    /// Animation trigger across the road ("Animate"), on some levels.
    std::optional<Box> animate;
    /// Points to steer through, every few metres from the start to beyond the finish line; a bus on
    /// this line clears every obstacle.
    std::vector<glm::vec3> drivingLine;
};

/// Number of levels.
inline constexpr int kLevelCount = 50;

/// The plan of level n (1..50). The same n always gives the same plan.
[[nodiscard]] LevelPlan planLevel(int n);

/// The road's centre point at distance z along the road of level n.
[[nodiscard]] glm::vec3 roadCentre(int n, float z);
/// The road's heading (degrees about +y) at distance z along the road of level n.
[[nodiscard]] float roadYaw(int n, float z);

}  // namespace scenes
