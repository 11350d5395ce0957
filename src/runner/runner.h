#pragma once
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/engine/debug.h"
#include "runner/script.h"
#include "runner/trace_writer.h"

namespace runner {

/// The play-test runner: plays one fresh app run from the splash, headless, at a fixed frame step, and
/// prints the trace of JSON lines.
class Runner {
public:
    struct Options {
        int fps = 60;
        /// What opening the save found wrong and did (the store said so before the trace listened); each
        /// becomes a `log` error line at the start of the trace.
        std::vector<std::string> storeNotices;
    };
    /// The trace goes to `out`; with a null `out` nothing is traced.
    Runner(app::GameApp& game, std::FILE* out, Options options);

    /// Boots the app and runs the commands in order (the script was checked whole before). The run ends at
    /// the frame the game quits: the rest of the script is skipped and the `quit` line is the trace's last.
    void run(const std::vector<Command>& commands);
    /// Starts tracing the debug log, makes the run end at the game's quit, and opens the first scene; run()
    /// does this first.
    void boot();
    /// Runs one command.
    void execute(const Action& action);

    /// The `object` line's fields for a name with an optional child path ("bus/2/0").
    [[nodiscard]] nlohmann::json describeObject(const std::string& path) const;
    /// The `state` line's fields.
    [[nodiscard]] nlohmann::json describeState();
    /// The `store_dump` line's fields.
    [[nodiscard]] nlohmann::json describeStore();

private:
    void frames(int64_t n);
    void tap(const std::string& path);
    void contact(const std::string& tag);
    void applyDrive();
    /// The first object active in the hierarchy with that tag, scene order, outside the runner's probes.
    [[nodiscard]] engine::Ref<engine::SceneObject> findTagged(const std::string& tag) const;

    app::GameApp& game_;
    TraceWriter writer_;
    std::optional<engine::ScopedLogSink> sink_;
    Options options_;
    double throttle_ = 0.0;
    double steer_ = 0.0;
    bool endAtQuit_ = false;  // only a script run ends at quit; the monkey plays on through it
    bool ended_ = false;
    // The contact probes of the scene in play, by tag (they go with their scene).
    engine::Ref<engine::SceneObject> probeHolder_;
    std::map<std::string, engine::Ref<engine::SceneObject>> probes_;
};

}  // namespace runner
