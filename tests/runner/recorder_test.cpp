/*
 * Checks that recording a game and replaying the recording are inverse operations. One test
 * formats actions to text and parses them back. The other drives a game through a Recorder, which
 * writes a script and a live trace into two in-memory streams, then parses that script and runs it
 * through a Runner on a fresh game to compare the traces. The recording must be finished before
 * its text is read, because the second half is built wholly from that text.
 */
#include "runner/recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/saved_keys.h"
#include "platform/engine/memory_store.h"
#include "runner/runner.h"
#include "runner/script.h"

namespace runner {
namespace {

// Text written to a FILE*, kept in memory.
class MemoryFile {
public:
    // Members initialise in declaration order, so data_ and size_ are already null and zero when
    // the stream takes their addresses; file_ must stay declared last. The stream keeps those
    // addresses, so the object has to stay in place.
    MemoryFile() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryFile() {
        // Closing comes before freeing, since fclose may still write to the buffer; the buffer
        // belongs to the caller afterwards.
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    std::FILE* file() { return file_; }
    std::string text() {
        // data_ and size_ are up to date only after a flush or a close.
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

TEST(FormatAction, EveryCommandReadsBackAsItself) {
    // Floats widened to double, such as -0.1f, need enough printed digits to come back as the same
    // bits. The smallest int is spelled as a subtraction because 2147483648 does not fit an int.
    const std::vector<Action> actions{cmd::Wait{1.5},
                                      cmd::Frames{599},
                                      cmd::Press{"selectLevel", 7},
                                      cmd::Press{"StartEngine", std::nullopt},
                                      cmd::Tap{"ModePanel/2"},
                                      cmd::Contact{"Object stop"},
                                      cmd::Drive{1.0, static_cast<double>(-0.1f)},
                                      cmd::Drive{0.0, static_cast<double>(1.0f / 3.0f)},
                                      cmd::Set{"coin_collect", -2147483647 - 1},
                                      cmd::Network{false},
                                      cmd::AdsFill{false},
                                      cmd::AdsDelay{0.2},
                                      cmd::AdsPresent{false},
                                      cmd::Analytics{false},
                                      cmd::AdClose{},
                                      cmd::AdReward{},
                                      cmd::AppState{true},
                                      cmd::AppState{false},
                                      cmd::Show{"levels[3]/1"},
                                      cmd::Store{},
                                      cmd::State{}};
    std::string script;
    for (const auto& a : actions) script += formatAction(a) + "\n";
    auto parsed = parseScript(script);
    ASSERT_TRUE(parsed.ok()) << parsed.errors.front().message;
    // Stops here on a mismatch, so the loop below cannot index past the parsed commands.
    ASSERT_EQ(parsed.commands.size(), actions.size());
    for (size_t i = 0; i < actions.size(); ++i)
        EXPECT_EQ(parsed.commands[i].action, actions[i]) << formatAction(actions[i]);
}

// A game fed through the recorder, from a save with progress in it, replays to the same trace; a held drive
// input is written once.
TEST(Recorder, AGameReplaysToTheSameTraceFromTheSaveItStartedFrom) {
    // Declared outside the block so that both streams outlive the recorder and game writing to
    // them.
    MemoryFile script, live;
    {
        auto store = std::make_unique<engine::MemoryStore>();
        store->setInt(game::keys::coin_collect, 900);
        store->setInt(game::keys::Reward, 1);
        app::GameApp game(std::move(store));
        Recorder recorder(game, script.file(), live.file(), {});
        recorder.boot();
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) recorder.frame();
        };
        frames(560);
        recorder.apply(cmd::AdClose{});
        frames(12);
        recorder.apply(cmd::AdClose{});
        frames(60);
        recorder.apply(cmd::Press{"play", std::nullopt});
        recorder.apply(cmd::AppState{true});
        frames(20);
        recorder.apply(cmd::AppState{false});
        frames(20);
        recorder.apply(cmd::Drive{1.0, static_cast<double>(0.3f)});
        // Repeats the same input on purpose: the script must hold it once.
        recorder.apply(cmd::Drive{1.0, static_cast<double>(0.3f)});
        recorder.apply(cmd::Press{"SelectFirst", std::nullopt});
        recorder.apply(cmd::Press{"selectTrain", std::nullopt});
        frames(30);
        recorder.apply(cmd::Network{false});
        frames(5);
    }
    // Read after the block, when the recorder and the game are already destroyed.
    const std::string text = script.text();
    // The seeded values become set lines, with Reward first although it was stored second.
    EXPECT_NE(text.find("set Reward 1\nset coin_collect 900\n"), std::string::npos) << text;
    // The 560 single frame() calls are merged into one line, which the next action ends.
    EXPECT_NE(text.find("frames 560\nad close\nframes 12\n"), std::string::npos) << text;
    // The first and last match coincide when the text occurs no more than once.
    EXPECT_EQ(text.find("drive 1 0.30000001192092896"), text.rfind("drive 1 0.30000001192092896")) << text;

    auto parsed = parseScript(text);
    ASSERT_TRUE(parsed.ok()) << parsed.errors.front().message;
    MemoryFile replay;
    {
        // The store starts empty, so the saved progress can come only from the script's own set
        // lines.
        app::GameApp game(std::make_unique<engine::MemoryStore>());
        Runner runner(game, replay.file(), {});
        runner.run(parsed.commands);
    }
    const std::string was = live.text(), now = replay.text();
    // Shows that the run got as far as this late press, so the equality below covers it too.
    EXPECT_NE(was.find("\"op\":\"selectTrain\""), std::string::npos);
    EXPECT_EQ(now, was);
}

}  // namespace
}  // namespace runner
