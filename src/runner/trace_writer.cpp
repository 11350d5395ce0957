#include "runner/trace_writer.h"

#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "runner/script.h"

namespace runner {

void TraceWriter::write(std::string_view kind, const nlohmann::json& fields) {
    if (!out_) return;
    nlohmann::ordered_json line;
    line["f"] = engine_.frame();
    line["t"] = std::round(engine_.realtimeSinceStartup() * 1000.0) / 1000.0;
    line["kind"] = kind;
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = *it;
    // Replace bad bytes rather than throw: a trace line must never stop the run.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = !endKind_.empty() && kind == endKind_;
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    // Each line goes out whole as soon as it is written, so a reader of a killed run sees all it did.
    std::fflush(out_);
}

void TraceWriter::attach() {
    engine_.trace().listen(
        [this](std::string_view kind, const nlohmann::json& fields) { write(kind, fields); });
}

void writeScriptErrors(std::FILE* out, const std::vector<ScriptError>& errors) {
    for (const auto& e : errors) {
        nlohmann::json line = {{"kind", "error"}, {"line", e.line}, {"message", e.message}};
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fputs(text.c_str(), out);
        std::fputc('\n', out);
    }
}

}  // namespace runner
