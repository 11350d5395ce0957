/*
 * Runs a whole script within one call. The text is parsed and checked before a store is opened or
 * a game is built, so a rejected script touches no save. Script errors and the runner's trace go
 * to the same memory stream, which is cut into lines afterwards.
 */
#include "web/script_session.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/game_app.h"
#include "app/store_location.h"
#include "platform/engine/memory_store.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "runner/trace_writer.h"
#include "scenes/all_scenes.h"

namespace web {
namespace {

// The trace goes to a memory stream and is cut into lines at the end: the runner writes to a FILE*.
class MemoryOut {
public:
    MemoryOut() : file_(open_memstream(&buffer_, &size_)) {}
    ~MemoryOut() {
        // The stream is closed before the buffer is freed, since fclose may still write to it or
        // move it.
        if (file_) std::fclose(file_);
        std::free(buffer_);
    }
    MemoryOut(const MemoryOut&) = delete;
    MemoryOut& operator=(const MemoryOut&) = delete;

    [[nodiscard]] std::FILE* file() const { return file_; }
    [[nodiscard]] std::vector<std::string> lines() {
        // buffer_ and size_ are current only after a flush.
        std::fflush(file_);
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i < size_; ++i)
            if (buffer_[i] == '\n') {
                out.emplace_back(buffer_ + start, i - start);
                start = i + 1;
            }
        return out;
    }

private:
    // Declared ahead of file_: members are initialised in this order, and the null and zero must
    // not overwrite what open_memstream stores.
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace

ScriptOutcome playScript(const std::string& text, const std::string& storeFile, int fps) {
    ScriptOutcome outcome;
    MemoryOut out;
    auto parsed = runner::parseScript(text);
    runner::checkOperations(parsed, scenes::boundOperations());
    if (!parsed.ok()) {
        runner::writeScriptErrors(out.file(), parsed.errors);
        outcome.lines = out.lines();
        outcome.exitCode = 2;
        return outcome;
    }
    std::unique_ptr<engine::SettingsStore> store;
    std::vector<std::string> notices;  // a save moved aside: the trace's first lines say so, as natively
    if (storeFile.empty()) {
        store = std::make_unique<engine::MemoryStore>();
    } else {
        store = app::openStore(storeFile, outcome.error, &notices);
        if (!store) {
            outcome.exitCode = 1;
            return outcome;
        }
    }
    {
        // The runner and then the game are destroyed at the end of this block, so anything they
        // write while closing is in the stream before it is read.
        app::GameApp game(std::move(store));
        runner::Runner runner(game, out.file(), {fps, notices});
        runner.run(parsed.commands);
    }
    outcome.lines = out.lines();
    return outcome;
}

}  // namespace web
