#pragma once
// Plays a script through the runner in this process and hands back the trace lines.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/engine/memory_store.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "scenes/all_scenes.h"

namespace testing_support {

struct Trace {
    std::vector<nlohmann::json> lines;

    /// Lines of one kind, optionally with one field equal to a value.
    [[nodiscard]] std::vector<nlohmann::json> of(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : lines)
            if (l["kind"] == kind) out.push_back(l);
        return out;
    }
    [[nodiscard]] std::vector<nlohmann::json> of(const std::string& kind, const std::string& key,
                                                 const nlohmann::json& value) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : of(kind))
            if (l.contains(key) && l[key] == value) out.push_back(l);
        return out;
    }
    /// The first line of a kind with a field equal to a value (null json when none).
    [[nodiscard]] nlohmann::json first(const std::string& kind, const std::string& key,
                                       const nlohmann::json& value) const {
        auto all = of(kind, key, value);
        return all.empty() ? nlohmann::json() : all.front();
    }
};

inline Trace playScript(const std::string& script) {
    auto parsed = runner::parseScript(script);
    runner::checkOperations(parsed, scenes::boundOperations());
    if (!parsed.ok()) throw std::runtime_error("bad test script: " + parsed.errors.front().message);
    std::FILE* out = std::tmpfile();
    {
        app::GameApp game(std::make_unique<engine::MemoryStore>());
        runner::Runner runner(game, out, {});
        runner.run(parsed.commands);
    }
    std::fflush(out);
    std::rewind(out);
    Trace trace;
    std::string line;
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        trace.lines.push_back(nlohmann::json::parse(line));
        line.clear();
    }
    std::fclose(out);
    return trace;
}

}  // namespace testing_support
