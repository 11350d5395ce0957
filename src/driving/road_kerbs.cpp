#include "driving/road_kerbs.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "level/level_manager.h"
#include "platform/engine/guarded.h"

namespace game {

glm::vec3 RoadKerbs::keepInside(glm::vec3 local) const {
    if (centreLine.empty()) return local;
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
        centreX = a.x + (b.x - a.x) * t;
    }
    local.x = std::clamp(local.x, centreX - reach, centreX + reach);
    return local;
}

void RoadKerbs::update() {
    engine::guarded([&] {
        auto& bus = *LevelManager::instance->player;
        if (!bus.activeInHierarchy()) return;
        const auto& root = *gameObject();
        const glm::quat toLocal = glm::conjugate(root.rotation());
        const glm::vec3 local = toLocal * (bus.position() - root.position());
        const glm::vec3 inside = keepInside(local);
        if (inside != local) bus.setPosition(root.position() + root.rotation() * inside);
    });
}

}  // namespace game
