#pragma once
#include "platform/engine/component.h"

namespace vehicle {

/// The bus's car controller: engine sound volumes and a small arcade driving model. It drives the
/// object's rigid body only while the body is not kinematic; a frozen bus stands still.
class CarController final : public engine::Component {
public:
    /// Engine sound volume at idle and at full revs.
    float idleVolume = 0.3f;
    float maxVolume = 0.6f;

    /// Top speed forward, world units per second; reverse tops out at a third of it.
    float topSpeed = 22.0f;
    /// Speed gained per second at full throttle.
    float acceleration = 9.0f;
    /// Speed lost per second at full brake.
    float braking = 18.0f;
    /// Heading change at full steer and top speed, degrees per second.
    float turnRate = 60.0f;

    /// Holds the driver's input: throttle -1..1 (negative brakes, then reverses), steer -1..1 (right positive).
    void setInput(float throttle, float steer);
    [[nodiscard]] float throttle() const { return throttle_; }
    [[nodiscard]] float steer() const { return steer_; }
    /// Signed speed along the bus's heading.
    [[nodiscard]] float speed() const { return speed_; }
    /// The engine sound volume now, between idle and max by revs (0 while both are 0).
    [[nodiscard]] float engineVolume() const;

    void update() override;

private:
    float throttle_ = 0.0f;
    float steer_ = 0.0f;
    float speed_ = 0.0f;
};

}  // namespace vehicle
