/*
 * Spins the object each frame, rebuilding the quaternion only when the angle's bits change.
 */
#include "driving/rotate.h"

#include <bit>
#include <cstdint>

#include "platform/engine/time.h"

namespace game {

void rotate::update() {
    const float angle = turnSpeed * engine::Time::deltaTime();
    const auto bits = std::bit_cast<uint32_t>(angle);
    // The flag covers a first angle of 0, whose bits equal the initial angleBits_.
    if (!turnKnown_ || bits != angleBits_) {
        turn_ = engine::SceneObject::eulerToQuat({0.0f, 0.0f, angle});
        angleBits_ = bits;
        turnKnown_ = true;
    }
    gameObject()->rotateSelf(turn_);
}

}  // namespace game
