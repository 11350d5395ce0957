#include "driving/move.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/scene_object.h"

namespace game {
namespace {
constexpr float kShare = 0.01f;  // per frame, not per second: the mover ignores the time scale

// Normalised linear interpolation along the shorter way round.
glm::quat nlerp(glm::quat a, glm::quat b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(a * (1.0f - t) + b * t);
}
}  // namespace

bool Move::wellFormed() const {
    return !points.empty() && orients.size() >= points.size();
}

bool Move::V3Equal(glm::vec3 a, glm::vec3 b) const {
    glm::vec3 d = a - b;
    return glm::dot(d, d) < accuracy;
}

void Move::start() {
    if (!wellFormed()) return;
    targetPos = points[0];
    targetOr = orients[0];
    targetTurn = engine::SceneObject::eulerToQuat(targetOr);
    indexp = 0;
    indexo = 0;
}

void Move::update() {
    if (!wellFormed()) return;
    engine::SceneObject& self = *gameObject();
    // Position and rotation in one question, before the move: moving first would leave the rotation to be
    // worked out again from the parent's (the same bits, as the position does not enter it).
    glm::quat turn;
    self.worldTransform(currentPosiition, turn);
    if (V3Equal(currentPosiition, targetPos)) {
        // Both indices go back to 0 at the wrap so the mover goes on around its path. The orientation
        // index is tested against the number of points: orientations past that are never used.
        indexp = indexp + 1 >= points.size() ? 0 : indexp + 1;
        targetPos = points[indexp];
        indexo = indexo + 1 >= points.size() ? 0 : indexo + 1;
        targetOr = orients[indexo];
        targetTurn = engine::SceneObject::eulerToQuat(targetOr);
    }
    self.setPosition(currentPosiition + (targetPos - currentPosiition) * kShare);
    self.setRotation(nlerp(turn, targetTurn, kShare));
}

}  // namespace game
