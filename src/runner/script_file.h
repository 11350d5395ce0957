#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace runner {

/// Largest script file the runner reads.
inline constexpr std::size_t kMaxScriptBytes = 16u * 1024u * 1024u;

/// A script file's text, or why it could not be had.
struct ScriptText {
    std::string text;
    std::string error;  // empty on success

    /// True when the file was read.
    [[nodiscard]] bool ok() const { return error.empty(); }
};

/// Reads a script file whole. Never throws: a missing, unreadable or directory path, a file over
/// kMaxScriptBytes or one holding a NUL byte gives a one-line message naming the path.
[[nodiscard]] ScriptText readScriptFile(const std::filesystem::path& path);

}  // namespace runner
