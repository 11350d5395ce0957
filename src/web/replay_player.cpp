/*
 * Plays a parsed script by debt: step() runs commands until one of them owes frames, pays off a
 * single frame, and leaves the rest in framesLeft_ for later calls.
 */
#include "web/replay_player.h"

#include <cmath>
#include <variant>

#include "scenes/all_scenes.h"

namespace web {

ReplayPlayer::ReplayPlayer(const std::string& text) {
    auto parsed = runner::parseScript(text);
    runner::checkOperations(parsed, scenes::boundOperations());
    if (!parsed.ok()) {
        const auto& first = parsed.errors.front();
        problem_ = "line " + std::to_string(first.line) + ": " + first.message;
        return;
    }
    commands_ = std::move(parsed.commands);
}

bool ReplayPlayer::step(runner::Runner& runner, int fps) {
    // A command that owes no frames keeps the loop going: at 60 fps a wait of 0.005 s is 0.3
    // frames, rounded to 0, and the next command runs in the same call.
    while (framesLeft_ == 0) {
        if (next_ >= commands_.size()) return false;
        const auto& action = commands_[next_++].action;
        // Frames and waits are what the page spreads over its real time; the rest runs at once.
        if (const auto* frames = std::get_if<runner::cmd::Frames>(&action))
            framesLeft_ = frames->n;
        else if (const auto* wait = std::get_if<runner::cmd::Wait>(&action))
            framesLeft_ = std::llround(wait->seconds * fps);
        else
            runner.execute(action);
    }
    --framesLeft_;
    runner.execute(runner::cmd::Frames{1});
    return true;
}

}  // namespace web
