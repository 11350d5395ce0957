/*
 * Parses the command line and plays a test script without a display. The script subcommand reads
 * and parses the file, then opens a store, builds the game on it and lets a Runner print the trace
 * to stdout. The process exits with 0 when the script was played, 1 when the store could not be
 * opened and 2 when the script could not be read or parsed. Without a subcommand it prints the
 * help text.
 */
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "app/game_app.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/script_file.h"
#include "app/store_location.h"
#include "platform/engine/memory_store.h"

namespace {

constexpr const char* kVersion = "busgame 0.1.0";

// Opens the chosen store, or the default one when `useDefault`, or a fresh in-memory one.
std::unique_ptr<engine::SettingsStore> chooseStore(const std::string& path, bool useDefault) {
    // An empty path means memory only unless the caller asks for the default file. runScript
    // passes false, so a script without --store leaves no save file behind.
    if (path.empty() && !useDefault) return std::make_unique<engine::MemoryStore>();
    std::string error;
    auto store = app::openStore(path.empty() ? app::defaultStorePath() : std::filesystem::path(path), error);
    if (!store) std::cerr << "busgame: " << error << "\n";
    return store;
}

int runScript(const std::string& file, int fps, const std::string& storePath) {
    auto text = app::readScriptFile(file);
    if (!text.ok()) {
        std::cerr << "busgame: " << file << ": " << text.error << "\n";
        return 2;
    }
    auto parsed = app::parseScript(text.text);
    if (!parsed.ok()) {
        for (const auto& e : parsed.errors) {
            nlohmann::json line = {{"kind", "error"}, {"line", e.line}, {"message", e.message}};
            // The message may quote bytes from the script that are not valid UTF-8. The replace
            // handler substitutes them, where the default handler would throw and end the program
            // without listing the remaining errors.
            std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        }
        return 2;
    }
    // Opened only after the whole script has parsed, so a script with errors never creates or
    // touches a save file.
    auto store = chooseStore(storePath, false);
    if (!store) return 1;
    app::GameApp game(std::move(store));
    app::Runner runner(game, stdout, {fps});
    runner.run(parsed.commands);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"A bus-driving game: a garage of four buses, 50 levels, night and rain, three control schemes."};
    cli.set_version_flag("--version", kVersion);
    cli.require_subcommand(0, 1);

    std::string scriptFile, storePath;
    int fps = 60;
    auto* script = cli.add_subcommand("script", "Play a test script headless and print the trace as JSON lines");
    script->add_option("FILE", scriptFile, "The script")->required();
    script->add_option("--fps", fps, "Frames per second of the fixed step")->check(CLI::Range(1, 1000));
    script->add_option("--store", storePath, "Save file to use (kept between runs); in memory without it");

    CLI11_PARSE(cli, argc, argv);

    if (script->parsed()) return runScript(scriptFile, fps, storePath);
    std::cout << cli.help();
    return 0;
}
