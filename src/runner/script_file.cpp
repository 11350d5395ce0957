/*
 * Loads a script into memory in one pass and turns each failed check into a message that names the
 * path, so a caller tests ok() before using the text. Text read before a failure is dropped.
 */
#include "runner/script_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace runner {
namespace {

std::string reason(int err) {
    return std::error_code(err, std::generic_category()).message();
}

ScriptText failure(const std::filesystem::path& path, const std::string& what) {
    return {{}, "script '" + path.string() + "': " + what};
}

}  // namespace

ScriptText readScriptFile(const std::filesystem::path& path) {
    std::error_code ec;
    // A failed lookup, such as a missing path, counts as "not a directory" here and falls through
    // to fopen, whose errno gives the reason.
    if (std::filesystem::is_directory(path, ec)) return failure(path, "is a directory");

    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return failure(path, "cannot open: " + reason(errno));

    // Read by chunks up to one byte past the limit rather than trusting the file size, so pipes
    // and files that grow while we read are bounded too.
    ScriptText result;
    char chunk[64 * 1024];
    // The `<=` matters: a file of exactly 16 MiB fills 256 chunks, and only a 257th read,
    // returning 0 bytes, tells it from a larger one.
    while (result.text.size() <= kMaxScriptBytes) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        result.text.append(chunk, got);
        // A short read means end of file or an error; ferror below tells which.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get())) return failure(path, "cannot read: " + reason(errno));
    if (result.text.size() > kMaxScriptBytes) return failure(path, "larger than 16 MiB");

    if (const std::size_t nul = result.text.find('\0'); nul != std::string::npos) {
        const auto line =
            1 + std::count(result.text.begin(), result.text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        return failure(path, "contains a NUL byte on line " + std::to_string(line) + " (not a text file?)");
    }
    return result;
}

}  // namespace runner
