#pragma once
// What a front-end feeds the live game through: each of the person's and the world's actions is applied
// with the runner's own command and, when recording, written as a play-test script line, with the frames
// between them. `busgame script` then replays the game to the same trace, line for line.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "app/play_input.h"
#include "runner/runner.h"
#include "runner/script.h"

namespace runner {

/// The live game's input path, and its recording.
class Recorder {
public:
    struct Options {
        int fps = 60;  ///< the fixed frame step the live game runs at (and the replay must use)
        /// What played the game, for the script's first line.
        std::string source = "`busgame play --record`";
    };
    /// Records to `script` and traces to `trace`; either may be null (then nothing is written there).
    Recorder(app::GameApp& game, std::FILE* script, std::FILE* trace, Options options);
    ~Recorder() { finish(); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Opens the first scene. The script begins with the save the game started from, as `set` lines, and
    /// the world (network, ads, analytics); the live game applies them too (writing the save's own values
    /// back), so that its trace and the replay's agree from the first line.
    void boot();
    /// An action of the person or the world, between two frames: a press or tap, a drive input (written only
    /// when it changes), an ad closed or rewarded, the network or the app state switched.
    void apply(const Action& action);
    /// One frame at the fixed step.
    void frame();
    /// Writes the frames not yet written; the recording is complete after this.
    void finish();

    /// The slots a front-end feeds the game through, bound to this recorder.
    [[nodiscard]] app::PlayInput input();

    /// The fixed frame length in seconds.
    [[nodiscard]] double step() const { return 1.0 / options_.fps; }

private:
    void line(const std::string& text);
    void flushFrames();

    app::GameApp& game_;
    std::FILE* script_;
    Options options_;
    Runner runner_;
    int64_t owed_ = 0;
    std::optional<cmd::Drive> drive_;
};

}  // namespace runner
