#pragma once
// The edges of a level: kerbs along both sides of the road that the bus slides along but cannot cross,
// and the road's two ends. A kerb is not an obstacle: meeting one counts no hit.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/engine/component.h"

namespace game {

/// Keeps the bus in play on its level's road; sits under the level root.
class RoadKerbs : public engine::Component {
public:
    /// The road's centre line in the level root's space, z rising (set by the layout before the level starts).
    std::vector<glm::vec3> centreLine;
    /// How far the bus's centre may stray sideways from the centre line.
    float reach = 0.0f;
    /// The road's ends: the bus's centre stays between these distances along it.
    float fromZ = 0.0f;
    float toZ = 0.0f;

    /// After the physics step has moved the bus: back inside the kerbs if it went past one.
    void update() override;

    /// The closest point to `local` (level root space) the kerbs let the bus's centre be at.
    [[nodiscard]] glm::vec3 keepInside(glm::vec3 local) const;

private:
    // What the last check that found the bus inside looked at. A bus standing on the same bits, under the
    // same kerbs, is inside still: the same sums give the same answer, so the check is skipped.
    struct Clear {
        uint64_t bus = 0;  // the bus's object id; 0: nothing remembered
        glm::vec3 at{0.0f};
        uint64_t rootVersion = 0;
        float reach = 0.0f, fromZ = 0.0f, toZ = 0.0f;
        const glm::vec3* line = nullptr;
        size_t points = 0;
    };
    [[nodiscard]] Clear state(const engine::SceneObject& bus, glm::vec3 at, const engine::SceneObject& root) const;
    Clear clear_;
};

}  // namespace game
