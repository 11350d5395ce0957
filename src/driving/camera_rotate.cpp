#include "driving/camera_rotate.h"

#include "platform/engine/guarded.h"
#include "platform/engine/time.h"

namespace game {
namespace {
constexpr float kDegreesPerSecond = 20.0f;
// Only the direction of the axis counts.
constexpr glm::vec3 kAxis{0.0f, 0.8f, 0.0f};
}  // namespace

void CameraRotate::start() {
    // A missing target leaves the centre at the origin and the gaze unchanged.
    engine::guarded([&] {
        point = target->position();
        gameObject()->lookAt(point);
    });
}

void CameraRotate::update() {
    engine::guarded([&] {
        // Game time, so the orbit stands still at time scale 0.
        float angle = engine::Time::deltaTime() * kDegreesPerSecond * speedMod;
        gameObject()->rotateAround(point, kAxis, angle);
    });
}

}  // namespace game
