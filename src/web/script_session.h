#pragma once
#include <string>
#include <vector>

namespace web {

/// What a play-test script run gives the page: the trace lines and the exit code the native runner
/// would end with (0 played, 1 the store could not be opened, 2 the script was rejected).
struct ScriptOutcome {
    std::vector<std::string> lines;
    int exitCode = 0;
    std::string error;  ///< why nothing ran (exit code 1), for the page's console
};

/// Plays a script as `busgame script` does, at `fps`, on the save file `storeFile` (empty: in memory), and
/// returns its trace. The lines are those the native runner prints for the same script and store.
[[nodiscard]] ScriptOutcome playScript(const std::string& text, const std::string& storeFile, int fps = 60);

}  // namespace web
