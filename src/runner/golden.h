#pragma once
// Golden runs: play-test scripts kept in the repository with the hash of their trace, one per scene the
// run entered, so a change of behaviour shows as the scene whose trace changed.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

/// The trace lines of one scene of a run (from its `scene` line to the next), hashed.
struct SceneHash {
    std::string scene;  ///< "3 GamePlay": its place in the run and its name ("0 launch" before the first)
    size_t lines = 0;
    std::string hash;  ///< FNV-1a 64 of the lines, each ended by '\n', in hex
    bool operator==(const SceneHash&) const = default;
};

/// Cuts a trace at its `scene` lines and hashes each part.
[[nodiscard]] std::vector<SceneHash> hashScenes(std::string_view trace);
/// The .hashes file: a comment line, then "scene<TAB>lines<TAB>hash" a line.
[[nodiscard]] std::string formatHashes(const std::vector<SceneHash>& hashes);
/// Reads a .hashes file (comments and blank lines skipped); nullopt when a line is malformed.
[[nodiscard]] std::optional<std::vector<SceneHash>> parseHashes(std::string_view text);
/// What changed from `was` to `now`, one readable line per scene that differs (empty when equal).
[[nodiscard]] std::vector<std::string> compareHashes(const std::vector<SceneHash>& was,
                                                     const std::vector<SceneHash>& now);

/// Plays a script as `busgame script` does (60 fps, in-memory store) and returns its trace, or nullopt with
/// the reason when the script has a bad line.
[[nodiscard]] std::optional<std::string> playForTrace(std::string_view script, std::string& error);

/// `busgame golden [DIR] [--update]`: plays every DIR/NAME.script and compares with DIR/NAME.hashes; each
/// scene that changed is named. With `update`, writes the hashes anew (and names what changed). Returns 0
/// when all match (or were updated), 1 when one differs, 2 on a missing folder or unreadable file.
int runGolden(const std::filesystem::path& dir, bool update, std::ostream& out, std::ostream& err);

}  // namespace runner
