#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "bots/demo.h"
#include "app/game_app.h"
#include "bots/monkey.h"
#include "bots/sweep_command.h"
#include "runner/golden.h"
#include "runner/recorder.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "runner/script_file.h"
#include "app/store_location.h"
#include "scenes/all_scenes.h"
#include "terminal/terminal_error.h"
#include "terminal/terminal_game.h"
#include "platform/engine/debug.h"
#include "platform/engine/memory_store.h"

namespace {

constexpr const char* kVersion = "busgame 0.1.0";

struct ChosenStore {
    std::unique_ptr<engine::SettingsStore> store;
    std::vector<std::string> notices;  // what opening the save found wrong and did, for the player
};

// Opens the chosen store, or the default one when `useDefault`, or a fresh in-memory one. What opening
// found wrong goes to stderr when `tellStderr` (the terminal game shows it on its screen instead).
ChosenStore chooseStore(const std::string& path, bool useDefault, bool tellStderr) {
    if (path.empty() && !useDefault) return {std::make_unique<engine::MemoryStore>(), {}};
    std::string error;
    ChosenStore chosen;
    chosen.store = app::openStore(path.empty() ? app::defaultStorePath() : std::filesystem::path(path), error,
                                  &chosen.notices);
    if (!chosen.store) std::cerr << "busgame: " << error << "\n";
    if (tellStderr)
        for (const auto& notice : chosen.notices) std::cerr << "busgame: " << notice << "\n";
    return chosen;
}

// A plain decimal number from `low` to `high`; anything else is refused with a message giving the range
// ("--fps must be at least 1 (got '0')", once the option's name is put in front).
CLI::Validator wholeNumber(uint64_t low, uint64_t high) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            uint64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, value);
            const std::string got = " (got '" + text + "')";
            const bool negative = text.size() > 1 && text[0] == '-' &&
                                  text.find_first_not_of("0123456789", 1) == std::string::npos;
            if (negative || (ec == std::errc{} && ptr == end && value < low))
                return "must be at least " + std::to_string(low) + got;
            if (ec == std::errc::result_out_of_range || (ec == std::errc{} && ptr == end && value > high))
                return "must be at most " + std::to_string(high) + got;
            if (text.empty() || ptr != end || ec != std::errc{})
                return "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                       got;
            return "";
        },
        std::to_string(low) + ".." + std::to_string(high));
}

// CLI11 writes "--fps: must be ..."; without the colon it reads as one sentence.
std::string failureMessage(const CLI::App* app, const CLI::Error& e) {
    std::string text = e.what();
    if (const auto at = text.find(": must "); at != std::string::npos) text.erase(at, 1);
    text += "\n";
    if (app->get_help_ptr() != nullptr)
        text += "Run with " + app->get_help_ptr()->get_name() + " for more information.\n";
    return text;
}

// A save file's name: an empty one would quietly run without a save.
const CLI::Validator kSaveFile(
    [](std::string& text) -> std::string {
        return text.empty() ? "the save file's name is empty; give a file, or leave out --store" : "";
    },
    "FILE");

// Error lines of the log (a write that did not reach the save, say) for a run without a screen of its own.
engine::ScopedLogSink errorsToStderr() {
    return engine::ScopedLogSink([](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) std::cerr << "busgame: " << text << std::endl;
    });
}

// Writes that failed and still wait get a last try as the game closes; what cannot be written is said on
// stderr, the screen or the trace being gone by then.
void finishSave(app::GameApp& game) {
    engine::SettingsStore& store = game.engine().store();
    if (store.retryPending() == 0) return;
    std::string keys;
    for (const auto& key : store.pendingKeys()) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    std::cerr << "busgame: progress was not saved: the latest values of " << keys
              << " could not be written to the save file before the game closed\n";
}

int runScript(const std::string& file, int fps, const std::string& storePath) {
    auto text = runner::readScriptFile(file);
    if (!text.ok()) {
        std::cerr << "busgame: " << text.error << "\n";  // the message names the file
        return 2;
    }
    auto parsed = runner::parseScript(text.text);
    runner::checkOperations(parsed, scenes::boundOperations());
    if (!parsed.ok()) {
        runner::writeScriptErrors(stdout, parsed.errors);
        std::fflush(stdout);
        return 2;
    }
    auto chosen = chooseStore(storePath, false, true);
    if (!chosen.store) return 1;
    app::GameApp game(std::move(chosen.store));
    {
        runner::Runner runner(game, stdout, {fps, chosen.notices});
        runner.run(parsed.commands);
        std::fflush(stdout);
    }
    finishSave(game);
    return 0;
}

// The game in this terminal, saving to the user's data folder unless another save file is given.
// A file the game writes as it goes (a replay, a trace); closed at the end of the run.
struct OutFile {
    std::FILE* file = nullptr;
    ~OutFile() {
        if (file) std::fclose(file);
    }
    bool open(const std::string& path, const char* what) {
        if (path.empty()) return true;
        file = std::fopen(path.c_str(), "w");
        if (!file)
            std::cerr << "busgame: cannot write the " << what << " to " << path << ": " << std::strerror(errno)
                      << "\n";
        return file != nullptr;
    }
};

// The game in this terminal; with a replay or trace file to write, its actions go through a recorder.
int runPlay(const std::string& storePath, const std::string& recordPath, const std::string& tracePath) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::cerr << "busgame: playing needs a terminal; 'busgame demo' shows the game without one\n";
        return 1;
    }
    OutFile record, trace;
    if (!record.open(recordPath, "replay") || !trace.open(tracePath, "trace")) return 1;
    auto chosen = chooseStore(storePath, true, false);
    if (!chosen.store) return 1;
    app::GameApp game(std::move(chosen.store));
    std::optional<runner::Recorder> recorder;
    if (record.file || trace.file) recorder.emplace(game, record.file, trace.file, runner::Recorder::Options{60});
    try {
        int code = 0;
        {
            terminal::TerminalGame terminal(game, {60, chosen.notices, recorder ? std::optional(recorder->input()) : std::nullopt});
            code = terminal.run();
        }
        finishSave(game);
        return code;
    } catch (const terminal::TerminalError& e) {
        std::cerr << "busgame: " << e.what() << "\n";
        return 1;
    }
}

// Hands each whole line written to `buffer` to `line`, keeping a line not yet finished.
void drainLines(std::stringstream& buffer, const std::function<void(const std::string&)>& line) {
    std::string text = buffer.str();
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        line(text.substr(start, end - start));
    buffer.str(text.substr(start));
    buffer.seekp(0, std::ios::end);
}

// The demo bot. On a terminal it plays in the game's own view at real speed, its account along the bottom
// (and printed once the terminal is given back); without one it writes the account as it goes, as CI
// reads it.
int runDemo(const std::string& storePath) {
    const bool onTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    auto chosen = chooseStore(storePath, false, !onTerminal);
    if (!chosen.store) return 1;
    app::GameApp game(std::move(chosen.store));
    if (!onTerminal) {
        auto sink = errorsToStderr();
        bots::Demo demo(game, std::cout, std::cerr, {});
        const int code = demo.run();
        finishSave(game);
        return code;
    }
    std::stringstream account, errors;
    std::string told;  // the account so far, printed once the terminal is given back
    int code = 0;
    {
        terminal::TerminalGame terminal(game, {60, chosen.notices});
        try {
            terminal.watch();
        } catch (const terminal::TerminalError& e) {
            std::cerr << "busgame: " << e.what() << "\n";
            return 1;
        }
        bots::Demo::Options options;
        options.afterFrame = [&] {
            drainLines(account, [&](const std::string& line) {
                terminal.say(line);
                told += line + "\n";
            });
            return terminal.show(1.0 / options.fps);
        };
        bots::Demo demo(game, account, errors, options);
        code = demo.run();
    }
    std::cout << told << account.str() << std::flush;
    std::cerr << errors.str();
    finishSave(game);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"A bus-driving game: a garage of four buses, 50 levels, night and rain, three control schemes."};
    cli.set_version_flag("--version", kVersion);
    cli.require_subcommand(0, 1);
    cli.failure_message(failureMessage);
    // --help shows the default of every option that has one; subcommands made below inherit this.
    cli.option_defaults()->always_capture_default();

    std::string scriptFile, storePath;
    int fps = 60;
    auto* script = cli.add_subcommand("script", "Play a test script headless and print the trace as JSON lines");
    script->add_option("FILE", scriptFile, "The script")->required();
    script->add_option("--fps", fps, "Frames per second of the fixed step")->check(wholeNumber(1, 1000));
    script->add_option("--store", storePath, "Save file to use (kept between runs); default: in memory")
        ->check(kSaveFile);

    auto* play = cli.add_subcommand("play", "Play the game in this terminal (the default on a terminal)");
    play->add_option(
        "--store", storePath,
        "Save file to use; default: the user's data folder ($XDG_DATA_HOME/busgame/settings.db)")
        ->check(kSaveFile);
    std::string recordPath, tracePath;
    play->add_option(
        "--record", recordPath,
        "Write the game played as a play-test script that 'busgame script' replays; default: none");
    play->add_option(
        "--trace", tracePath,
        "Write the live game's trace (as 'busgame script' prints it) to this file; default: none");
    auto* demo = cli.add_subcommand("demo", "Watch a bot play: the menu, level 1 to the finish, level 2, and home");
    demo->add_option("--store", storePath, "Save file to use (kept between runs); default: in memory")
        ->check(kSaveFile);

    bots::Monkey::Options monkeyOptions;
    auto* monkey = cli.add_subcommand("monkey", "Soak run: a seeded random player; checks invariants every frame");
    // Unsigned options would take "-1" as 2^64 - 1 and play for ever: the text is checked first.
    monkey
        ->add_option("--seed", monkeyOptions.seed,
                     "Seed of the random player (the same seed plays the same game)")
        ->check(wholeNumber(0, std::numeric_limits<uint64_t>::max()));
    monkey->add_option("--frames", monkeyOptions.frames, "Frames to play (1 to 1,000,000,000)")
        ->check(wholeNumber(1, 1'000'000'000));

    bots::SweepCommand sweepCommand;
    std::string sweepSchemes = "buttons,tilt,wheel", sweepBuses = "0-3", sweepLevels = "1-50";
    auto* sweep = cli.add_subcommand("sweep", "Drive every level with every control scheme and bus; fail when a drive hits");
    sweep->add_option("--schemes", sweepSchemes, "Control schemes: buttons, tilt, wheel (comma-separated)");
    sweep->add_option("--buses", sweepBuses, "Buses by index, 0-3 (a list or ranges: 0,2-3)");
    sweep->add_option("--levels", sweepLevels, "Levels, 1-50 (a list or ranges: 1-5,9)");
    sweep->add_option("--csv", sweepCommand.csvFile, "Write the table as CSV to this file; default: none");
    sweep->add_option("--svg", sweepCommand.svgFile, "Write the charts as SVG to this file; default: none");
    sweep->add_flag("--economy", sweepCommand.economy,
                    "Also play two first launches (with and without the reward) and chart the coins over "
                    "time; default: off");

    std::string goldenDir = "tests/golden";
    bool goldenUpdate = false;
    auto* golden = cli.add_subcommand("golden", "Play the golden scripts and compare their traces, scene by scene");
    golden->add_option("DIR", goldenDir, "Folder of NAME.script and NAME.hashes");
    golden->add_flag("--update", goldenUpdate,
                     "Record the hashes anew, naming the scenes that changed; default: off (only compare)");

    cli.add_option("--store", storePath,
                   "Save file to use; default when playing: the user's data folder, else in memory")
        ->check(kSaveFile);

    CLI11_PARSE(cli, argc, argv);

    if (script->parsed()) return runScript(scriptFile, fps, storePath);
    if (golden->parsed()) return runner::runGolden(goldenDir, goldenUpdate, std::cout, std::cerr);
    if (sweep->parsed()) {
        std::string error;
        auto& o = sweepCommand.options;
        if (!bots::parseSchemes(sweepSchemes, o.schemes, error) ||
            !bots::parseRange(sweepBuses, 0, 3, o.buses, error) || !bots::parseRange(sweepLevels, 1, 50, o.levels, error)) {
            std::cerr << "busgame sweep: " << error << "\n";
            return 2;
        }
        return bots::runSweep(sweepCommand, std::cout, std::cerr);
    }
    if (monkey->parsed()) return bots::Monkey::play(monkeyOptions, std::cout);
    if (demo->parsed()) return runDemo(storePath);
    if (play->parsed()) return runPlay(storePath, recordPath, tracePath);
    // No subcommand: play when a person is at a terminal, else show what the game does.
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return runPlay(storePath, {}, {});
    return runDemo(storePath);
}
