#pragma once
// The geometry of the 50 levels as plain data: the road's centre line, the obstacles beside and in the
// lane, the finish line, the cut-scene triggers, and a driving line that clears every obstacle. The layout
// builds the level objects from it; tests drive the driving line to prove each level can be finished.
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace scenes {

/// The data of one level, in the level root's space (the road runs from z = 0 to z = roadLength).
struct LevelPlan {
    /// A box placed on the road: centre, heading (degrees about +y) and size.
    struct Box {
        /// Centre of the box.
        glm::vec3 centre{0.0f};
        /// Heading in degrees about +y.
        float yaw = 0.0f;
        /// Full extent along its own axes.
        glm::vec3 size{1.0f};
    };
    /// An obstacle: its box, the side of the road it stands on and how far it reaches into the road from
    /// that edge (0 for one standing beside the road).
    struct Obstacle {
        /// Where it stands.
        Box box;
        /// Distance along the road.
        float z = 0.0f;
        /// -1 left, +1 right.
        int side = 0;
        /// Reach into the road from its edge.
        float intrusion = 0.0f;
    };

    /// Level number, 1..50.
    int number = 0;
    /// Length of the road along z.
    float roadLength = 0.0f;
    /// Width of the road.
    float roadWidth = 0.0f;
    /// Road segments from start to end, each a flat box along the centre line.
    std::vector<Box> road;
    /// Where the bus starts.
    glm::vec3 startPosition{0.0f};
    /// The bus's heading at the start, degrees about +y.
    float startYaw = 0.0f;
    /// Obstacles in road order ("GameOver").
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
[[nodiscard]] const LevelPlan& planLevel(int n);

/// The sideways wave of a level's centre line: x = amplitude * sin(wavenumber * z + phase).
struct RoadCurve {
    float amplitude = 0.0f;
    float wavenumber = 0.0f;
    float phase = 0.0f;
};
/// The centre line's wave of level n.
[[nodiscard]] RoadCurve roadCurve(int n);

/// The road's centre point at distance z along the road of level n.
[[nodiscard]] glm::vec3 roadCentre(int n, float z);
/// The road's heading (degrees about +y) at distance z along the road of level n.
[[nodiscard]] float roadYaw(int n, float z);

}  // namespace scenes
