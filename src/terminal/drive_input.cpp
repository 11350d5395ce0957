/*
 * Turns key events into throttle and steer values. press() stamps the event time and queues left
 * and right steps; update() drains the queue, works out which keys still count as held, and moves
 * the steer by the rule of the scheme it is given. Times must come from one clock and be
 * non-negative, since a negative stamp means no event yet.
 */
#include "terminal/drive_input.h"

#include <algorithm>
#include <cmath>

namespace terminal {

void DriveInput::press(Key key, double now) {
    Hold& h = hold(key);
    // Tested before last changes; afterwards the key would always look held and first would never
    // move.
    if (!held(key, now)) h.first = now;
    h.last = now;
    if (key == Key::Left) --pendingSteps_;
    if (key == Key::Right) ++pendingSteps_;
}

bool DriveInput::held(Key key, double now) const {
    const Hold& h = hold(key);
    if (h.last < 0.0) return false;
    // A press that has repeated is held until its repeats stop; a lone first event a little longer.
    double window = h.last > h.first ? kRepeatHold : kFirstHold;
    // Pressed at 10.0, a key is held until 10.5; a repeat at 10.4 moves the end to 10.55.
    return now - h.last <= window;
}

void DriveInput::update(double now, view::Controls::Scheme scheme, bool steeringShown) {
    // The first update after a reset has no earlier time, so dt is 0 and nothing decays.
    float dt = lastUpdate_ < 0.0 ? 0.0f : static_cast<float>(std::max(0.0, now - lastUpdate_));
    lastUpdate_ = now;
    bool up = held(Key::Up, now), down = held(Key::Down, now);
    throttle_ = up && !down ? 1.0f : down && !up ? -1.0f : 0.0f;

    int steps = pendingSteps_;
    // Cleared under every scheme, so steps typed under Buttons cannot jump the tilt or wheel after
    // a switch.
    pendingSteps_ = 0;
    bool left = held(Key::Left, now), right = held(Key::Right, now);
    switch (scheme) {
        case view::Controls::Scheme::Buttons: {
            if (!steeringShown) {
                steer_ = 0.0f;
                break;
            }
            float target = left && !right ? -1.0f : right && !left ? 1.0f : 0.0f;
            if (target != 0.0f) {
                steer_ = target;
            } else {
                float fall = kSteerDecay * dt;
                steer_ = std::abs(steer_) <= fall ? 0.0f : steer_ - std::copysign(fall, steer_);
            }
            break;
        }
        case view::Controls::Scheme::Tilt:
            // The phone stays where it was tilted: no self-centring.
            tilt_ = std::clamp(tilt_ + static_cast<float>(steps) * kTiltStep, -kTiltMax, kTiltMax);
            steer_ = tilt_ / kTiltMax;
            break;
        case view::Controls::Scheme::Wheel:
            if (!steeringShown) {
                wheel_ = 0.0f;
                steer_ = 0.0f;
                break;
            }
            wheel_ = std::clamp(wheel_ + static_cast<float>(steps) * kWheelStep, -kWheelMax, kWheelMax);
            if (steps == 0 && !left && !right) {
                float back = kWheelReturn * dt;
                wheel_ = std::abs(wheel_) <= back ? 0.0f : wheel_ - std::copysign(back, wheel_);
            }
            steer_ = wheel_ / kWheelMax;
            break;
    }
}

void DriveInput::reset() {
    for (auto& h : holds_) h = Hold{};
    lastUpdate_ = -1.0;
    throttle_ = steer_ = tilt_ = wheel_ = 0.0f;
    pendingSteps_ = 0;
}

}  // namespace terminal
