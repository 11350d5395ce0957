#pragma once
#include "view/frame.h"
#include "view/input_shaping.h"

namespace terminal {

/// Turns arrow-key presses into the bus's throttle and steer under the chosen control scheme. A terminal
/// reports key presses and their repeats but never a release, so a key counts as held for a short while
/// after its last event; the first event of a press is held longer, to bridge the keyboard's delay before
/// it starts repeating.
class DriveInput {
public:
    /// The arrow keys.
    enum class Key { Left, Right, Up, Down };

    /// Seconds a key counts as held after a repeat, and after the first event of a press.
    static constexpr double kRepeatHold = 0.15;
    static constexpr double kFirstHold = 0.5;
    /// Tilt scheme: degrees per step and the angle that gives a full steer (the terminal's shaping table).
    static constexpr float kTiltStep = view::kTerminalKeys.tiltStep;
    static constexpr float kTiltMax = view::kTerminalKeys.tiltFull;
    /// Steering-wheel scheme: degrees per step, the full lock, and the self-centring speed (degrees/s).
    static constexpr float kWheelStep = view::kTerminalKeys.wheelStep;
    static constexpr float kWheelMax = view::kTerminalKeys.wheelLock;
    static constexpr float kWheelReturn = view::kTerminalKeys.wheelReturn;
    /// Touch scheme: how fast the steer falls back to 0 once the arrow is let go (per second).
    static constexpr float kSteerDecay = view::kTerminalKeys.steerRate;

    /// A key event at real time `now` (seconds).
    void press(Key key, double now);
    /// Advances to real time `now` under the given scheme; `steeringShown` is whether the scheme's steering
    /// controls are on screen (levels 1 and 2 show none; tilting the phone works without controls).
    void update(double now, view::Controls::Scheme scheme, bool steeringShown);
    /// Forgets held keys, the tilt and the wheel (a new level).
    void reset();

    [[nodiscard]] float throttle() const { return throttle_; }
    [[nodiscard]] float steer() const { return steer_; }
    /// The phone's tilt in degrees (tilt scheme), negative to the left.
    [[nodiscard]] float tiltAngle() const { return tilt_; }
    /// The wheel's angle in degrees (steering-wheel scheme), negative to the left.
    [[nodiscard]] float wheelAngle() const { return wheel_; }
    /// Whether the key counts as held at `now`.
    [[nodiscard]] bool held(Key key, double now) const;

private:
    struct Hold {
        double first = -1.0;  // time of the first event of the current press
        double last = -1.0;   // time of its latest event
    };
    Hold& hold(Key key) { return holds_[static_cast<int>(key)]; }
    [[nodiscard]] const Hold& hold(Key key) const { return holds_[static_cast<int>(key)]; }

    Hold holds_[4];
    double lastUpdate_ = -1.0;
    float throttle_ = 0.0f;
    float steer_ = 0.0f;
    float tilt_ = 0.0f;
    float wheel_ = 0.0f;
    // Steps of tilt or wheel waiting for the next update (they apply under the scheme current then).
    int pendingSteps_ = 0;
};

}  // namespace terminal
