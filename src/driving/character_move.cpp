#include "driving/character_move.h"

#include <glm/glm.hpp>

#include "platform/engine/guarded.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"

namespace game {
namespace {
glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
    glm::vec3 d = to - from;
    float dist = glm::length(d);
    if (dist <= maxStep || dist == 0.0f) return to;
    return from + d / dist * maxStep;
}
}  // namespace

void CharacterMove::update() {
    // An empty list or a missing point leaves the walker where it is.
    engine::guarded([&] {
        const glm::vec3 goal = movePoints.at(static_cast<size_t>(amount))->position();
        engine::SceneObject& self = *gameObject();  // one check of the handle for both uses
        self.setPosition(moveTowards(self.position(), goal, speed * engine::Time::deltaTime()));
    });
}

}  // namespace game
