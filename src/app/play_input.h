#pragma once
// What a front-end does to the running game: the person's presses, taps and driving, the full-screen ad
// closed or rewarded, the world's network and app state, and the frames. By default each goes straight to
// the game; `busgame play --record` hands the front-end a recorder's instead (runner/recorder.h), which
// also writes each one down. Slots of plain functions, so a front-end needs neither the runner nor the
// recorder.
#include <functional>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "platform/engine/button.h"

namespace app {

struct PlayInput {
    /// Opens the first scene.
    std::function<void()> boot;
    /// A press of the first usable button bound to (op, arg), queued for the next frame.
    std::function<void(const std::string& op, std::optional<int> arg)> press;
    /// A press of this very button, which sits at `path` (the name path `show` and `tap` take).
    std::function<void(const std::string& path, const engine::Ref<engine::Button>& button)> tap;
    /// The bus's driving input, held until changed.
    std::function<void(float throttle, float steer)> drive;
    /// The person closes the full-screen ad on screen, or earns the reward of the rewarded one.
    std::function<void()> closeAd, earnReward;
    /// The app goes to the background (true) or comes back.
    std::function<void(bool background)> appState;
    /// The network comes and goes.
    std::function<void(bool reachable)> network;
    /// One frame at the fixed step.
    std::function<void()> frame;
    /// The play is over (a recording writes what it still owes).
    std::function<void()> finish;

    /// Each action straight to the game, frames of `step` seconds.
    [[nodiscard]] static PlayInput direct(GameApp& game, double step);
};

}  // namespace app
