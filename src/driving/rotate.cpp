#include "driving/rotate.h"

#include "platform/engine/time.h"

namespace game {

void rotate::update() {
    gameObject()->rotateSelf({0.0f, 0.0f, turnSpeed * engine::Time::deltaTime()});
}

}  // namespace game
