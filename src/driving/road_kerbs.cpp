/*
 * Holds the active bus within a strip around the road's centre line and between the road's ends.
 * update takes the bus's position into the level root's space, has keepInside limit it, and writes
 * it back only if that changed it. A position found inside is remembered through state, so an
 * unchanged situation skips the work.
 */
#include "driving/road_kerbs.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "level/level_manager.h"
#include "platform/engine/guarded.h"

namespace game {

glm::vec3 RoadKerbs::keepInside(glm::vec3 local) const {
    if (centreLine.empty()) return local;
    // Clamped before the search, so the centre is looked up at the road's end and not beyond it.
    // Needs fromZ <= toZ.
    local.z = std::clamp(local.z, fromZ, toZ);
    // The road sways only a few degrees off z, so across it is along x, near enough for a kerb.
    auto after = std::lower_bound(centreLine.begin(), centreLine.end(), local.z,
                                  [](const glm::vec3& p, float z) { return p.z < z; });
    float centreX = 0.0f;
    if (after == centreLine.begin()) {
        centreX = after->x;
    } else if (after == centreLine.end()) {
        centreX = centreLine.back().x;
    } else {
        const glm::vec3 a = *(after - 1), b = *after;
        const float t = b.z > a.z ? (local.z - a.z) / (b.z - a.z) : 0.0f;
        // Between (0, 0, 0) and (2, 0, 10), z = 5 gives t = 0.5 and centreX = 1; a reach of 3 then
        // allows x from -2 to 4.
        centreX = a.x + (b.x - a.x) * t;
    }
    local.x = std::clamp(local.x, centreX - reach, centreX + reach);
    return local;
}

RoadKerbs::Clear RoadKerbs::state(const engine::SceneObject& bus, glm::vec3 at,
                                  const engine::SceneObject& root) const {
    return Clear{bus.id(), at, root.worldVersion(), reach, fromZ, toZ, centreLine.data(), centreLine.size()};
}

namespace {
bool sameBits(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}
}  // namespace

void RoadKerbs::update() {
    engine::guarded([&] {
        auto& bus = *LevelManager::instance->player;
        if (!bus.activeInHierarchy()) return;
        const auto& root = *gameObject();
        const glm::vec3 at = bus.position();
        // Field by field, bits and not values: -0 and +0, or two NaNs, are not the same input.
        const Clear now = state(bus, at, root);
        if (clear_.bus == now.bus && sameBits(&clear_.at, &now.at, sizeof now.at) &&
            clear_.rootVersion == now.rootVersion && sameBits(&clear_.reach, &now.reach, sizeof now.reach) &&
            sameBits(&clear_.fromZ, &now.fromZ, sizeof now.fromZ) && sameBits(&clear_.toZ, &now.toZ, sizeof now.toZ) &&
            clear_.line == now.line && clear_.points == now.points)
            return;
        const glm::quat toLocal = glm::conjugate(root.rotation());
        const glm::vec3 local = toLocal * (at - root.position());
        const glm::vec3 inside = keepInside(local);
        if (inside != local) {
            // Forgotten before the move, so the next update checks the corrected position afresh.
            clear_ = Clear{};
            bus.setPosition(root.position() + root.rotation() * inside);
        } else {
            clear_ = now;
        }
    });
}

}  // namespace game
