#pragma once
// How each device's input is shaped into the bus's steer: one table of constants per device, in one place,
// even where the terminal's keys and the page's touch, tilt and keys differ (the page hands its table to
// its controls at start, with the frame's layout).

namespace view {

/// The shaping constants of one device.
struct InputShaping {
    float wheelLock;    ///< degrees of wheel turn for a full steer
    float wheelReturn;  ///< degrees per second the released wheel springs back
    float wheelStep;    ///< degrees one key event turns the wheel (0: the wheel follows a finger)
    float steerRate;    ///< per second: how fast the buttons' steer moves (the terminal: only back to 0)
    float tiltFull;     ///< degrees of tilt for a full steer
    float tiltStep;     ///< degrees one key event tilts (0: a real sensor)
    float tiltDead;     ///< degrees around neutral that steer nothing
    float tiltStale;    ///< seconds without a sample before the tilt stops steering (0: never stale)
    float tiltSmooth;   ///< seconds: the time constant of the tilt's smoothing (0: none)
};

/// The terminal's arrow keys: a terminal reports presses and repeats, never a release.
inline constexpr InputShaping kTerminalKeys{270.0f, 90.0f, 30.0f, 4.0f, 30.0f, 5.0f, 0.0f, 0.0f, 0.0f};

/// The page's pointers, tilt sensor and keys.
inline constexpr InputShaping kPageControls{270.0f, 540.0f, 0.0f, 6.0f, 25.0f, 0.0f, 2.5f, 0.5f, 0.12f};

}  // namespace view
