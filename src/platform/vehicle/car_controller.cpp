/*
 * Turns the held throttle and steering into one signed speed per update, then writes it to the
 * rigid body as velocity along the object's forward direction and as a yaw rate. Input stays in
 * force until the next setInput call, and the engine volume is derived from the same speed.
 */
#include "platform/vehicle/car_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/rigidbody.h"
#include "platform/engine/time.h"

namespace vehicle {

void CarController::setInput(float throttle, float steer) {
    throttle_ = std::clamp(throttle, -1.0f, 1.0f);
    steer_ = std::clamp(steer, -1.0f, 1.0f);
}

float CarController::engineVolume() const {
    float revs = topSpeed > 0 ? std::min(std::abs(speed_) / topSpeed, 1.0f) : 0.0f;
    return idleVolume + (maxVolume - idleVolume) * revs;
}

void CarController::update() {
    auto* body = gameObject()->componentOrNull<engine::Rigidbody>();
    if (!body || body->isKinematic) {
        // Dropping the speed as well means a body that is released later starts from rest.
        speed_ = 0.0f;
        if (body) {
            body->velocity = glm::vec3(0.0f);
            body->yawRate = 0.0f;
        }
        return;
    }
    float dt = engine::Time::deltaTime();
    if (throttle_ > 0.0f) {
        speed_ += throttle_ * acceleration * dt;
    } else if (throttle_ < 0.0f) {
        // Braking first; once stopped the same pedal reverses.
        speed_ += throttle_ * (speed_ > 0.0f ? braking : acceleration) * dt;
    } else {
        // A 0.02 s step sheds 0.04; any speed within that becomes exactly zero instead of
        // overshooting and flipping sign.
        float drag = 2.0f * dt;
        speed_ = std::abs(speed_) <= drag ? 0.0f : speed_ - std::copysign(drag, speed_);
    }
    speed_ = std::clamp(speed_, -topSpeed / 3.0f, topSpeed);
    // Steering bites with speed, and turns the other way in reverse, as a real bus does.
    body->yawRate = steer_ * turnRate * (topSpeed > 0 ? speed_ / topSpeed : 0.0f);
    body->velocity = gameObject()->forward() * speed_;
}

}  // namespace vehicle
