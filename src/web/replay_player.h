#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runner/runner.h"
#include "runner/script.h"

namespace web {

/// A replay script played back a frame at a time, so that the page shows it at real speed: the commands
/// between two frames run together, as `busgame script` runs them.
class ReplayPlayer {
public:
    /// Parses the script; a script with a bad line plays nothing (problem() says why).
    explicit ReplayPlayer(const std::string& text);

    /// Runs the commands up to the next frame and that frame; false once the script is over.
    bool step(runner::Runner& runner, int fps);
    /// Why the script cannot play (empty: it can).
    [[nodiscard]] const std::string& problem() const { return problem_; }

private:
    std::vector<runner::Command> commands_;
    size_t next_ = 0;
    int64_t framesLeft_ = 0;  // of the frames command in progress
    std::string problem_;
};

}  // namespace web
