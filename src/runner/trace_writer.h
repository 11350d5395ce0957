#pragma once
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace runner {

struct ScriptError;

/// Writes the play-test trace: one JSON object a line, each with "f" (frame), "t" (real seconds since
/// launch, 3 decimals) and "kind", then the event's fields. Lines from another thread stay whole.
class TraceWriter {
public:
    TraceWriter(engine::Engine& engine, std::FILE* out) : engine_(engine), out_(out) {}

    /// Writes one line (nothing when `out` is null).
    void write(std::string_view kind, const nlohmann::json& fields);
    /// Writes every event of the engine's trace from now on.
    void attach();
    /// Makes the first line of this kind the last one written (the run ends there).
    void endAt(std::string_view kind) { endKind_ = kind; }

private:
    engine::Engine& engine_;
    std::FILE* out_;
    std::mutex mutex_;
    std::string endKind_;
    bool ended_ = false;
};

/// Writes the `error` line of each bad script line (these lines carry no frame and no time: nothing ran).
void writeScriptErrors(std::FILE* out, const std::vector<ScriptError>& errors);

}  // namespace runner
