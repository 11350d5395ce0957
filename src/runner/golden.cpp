/*
 * Replays scripts and reduces the trace of each to one hash per scene, so a change in behaviour
 * can be pinned to the scene where it appears. For each script, runGolden gets the trace from
 * playForTrace, cuts it with hashScenes and sets the result against the stored list read by
 * parseHashes. compareHashes supplies the lines to print, and formatHashes the text to store on
 * update. What formatHashes writes must stay readable to parseHashes.
 */
#include "runner/golden.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/game_app.h"
#include "platform/engine/memory_store.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "runner/script_file.h"
#include "scenes/all_scenes.h"

namespace runner {
namespace {

// Matches the serialized bytes exactly: `kind` directly before `name`, with no spaces. If the
// trace were written otherwise, no cut would be found and the whole run would be hashed as "0
// launch".
constexpr std::string_view kSceneMark = "\"kind\":\"scene\",\"name\":\"";

// Zero-padded to 16 digits (255 gives 00000000000000ff), the length parseHashes insists on.
std::string hex(uint64_t h) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

std::vector<SceneHash> hashScenes(std::string_view trace) {
    std::vector<SceneHash> out;
    uint64_t h = 0;
    // Closes the scene before, whose hash is known only now, then restarts the hash. The number is
    // the count of scenes so far, so a scene entered twice gets two distinct names.
    auto open = [&](std::string name) {
        if (!out.empty()) out.back().hash = hex(h);
        out.push_back({std::to_string(out.size()) + " " + name, 0, {}});
        h = 14695981039346656037ull;
    };
    size_t start = 0;
    while (start < trace.size()) {
        size_t end = trace.find('\n', start);
        // A last line without '\n' is still hashed as if it had one, so a missing final newline
        // changes nothing.
        if (end == std::string_view::npos) end = trace.size();
        std::string_view line = trace.substr(start, end - start);
        start = end + 1;
        // The cut comes before the hashing, so a scene line counts towards the scene it opens.
        if (auto at = line.find(kSceneMark); at != std::string_view::npos) {
            auto name = line.substr(at + kSceneMark.size());
            open(std::string(name.substr(0, name.find('"'))));
        } else if (out.empty()) {
            open("launch");
        }
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change the hash between platforms.
        for (char c : line) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        h = (h ^ '\n') * 1099511628211ull;
        ++out.back().lines;
    }
    if (!out.empty()) out.back().hash = hex(h);
    return out;
}

std::string formatHashes(const std::vector<SceneHash>& hashes) {
    std::string s = "# scene\tlines\ttrace hash; written by `busgame golden --update`\n";
    for (const auto& h : hashes) s += h.scene + "\t" + std::to_string(h.lines) + "\t" + h.hash + "\n";
    return s;
}

std::optional<std::vector<SceneHash>> parseHashes(std::string_view text) {
    std::vector<SceneHash> out;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Without a first tab the second search starts at npos and fails too; npos + 1 would wrap
        // to 0.
        auto a = line.find('\t'), b = line.find('\t', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos) return std::nullopt;
        SceneHash h{line.substr(0, a), 0, line.substr(b + 1)};
        // For "3 GamePlay", a tab, "120", a tab and the hash, a is 10 and b is 14, so 3 characters
        // are taken.
        const std::string lines = line.substr(a + 1, b - a - 1);
        // std::stoul alone would accept a sign, leading blanks or trailing text, and throw on an
        // empty field. The length test also rejects a line ending in '\r'.
        if (lines.empty() || lines.find_first_not_of("0123456789") != std::string::npos ||
            h.hash.size() != 16)
            return std::nullopt;
        h.lines = std::stoul(lines);
        out.push_back(std::move(h));
    }
    return out;
}

// Pairs scenes by position, not name: one inserted early makes the later ones differ as well,
// since their numbers shift.
std::vector<std::string> compareHashes(const std::vector<SceneHash>& was, const std::vector<SceneHash>& now) {
    std::vector<std::string> out;
    const size_t n = std::max(was.size(), now.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= was.size()) {
            out.push_back("scene " + now[i].scene + " is new (" + std::to_string(now[i].lines) + " lines)");
        } else if (i >= now.size()) {
            out.push_back("scene " + was[i].scene + " is gone");
        } else if (was[i].scene != now[i].scene) {
            out.push_back("scene " + was[i].scene + " is now " + now[i].scene);
        } else if (was[i] != now[i]) {
            // The line counts may be equal here; then only the hash differs.
            out.push_back("scene " + now[i].scene + " changed (" + std::to_string(was[i].lines) +
                          " lines, now " + std::to_string(now[i].lines) + ")");
        }
    }
    return out;
}

std::optional<std::string> playForTrace(std::string_view script, std::string& error) {
    auto parsed = parseScript(script);
    checkOperations(parsed, scenes::boundOperations());
    if (!parsed.ok()) {
        error = "line " + std::to_string(parsed.errors.front().line) + ": " + parsed.errors.front().message;
        return std::nullopt;
    }
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (!out) {
        error = "no memory for the trace";
        return std::nullopt;
    }
    {
        // The runner is destroyed before the game it refers to, and both before the stream is
        // closed.
        app::GameApp game(std::make_unique<engine::MemoryStore>());
        Runner runner(game, out, {});
        runner.run(parsed.commands);
    }
    // open_memstream sets buffer and size reliably only on a flush or close, so the copy comes
    // after this; the buffer is then the caller's to free.
    std::fclose(out);
    std::string trace(buffer, size);
    std::free(buffer);
    return trace;
}

int runGolden(const std::filesystem::path& dir, bool update, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".script") scripts.push_back(entry.path());
    if (ec || scripts.empty()) {
        err << "busgame golden: no scripts in " << dir.string() << (ec ? ": " + ec.message() : "") << "\n";
        return 2;
    }
    // Directory order is unspecified; sorting keeps the report the same between runs.
    std::sort(scripts.begin(), scripts.end());
    // The worst result wins: 2 is assigned outright, 1 only through max, and a failing script
    // doesn't stop the rest.
    int code = 0;
    for (const auto& script : scripts) {
        const std::string name = script.stem().string();
        auto text = readScriptFile(script);
        std::string error;
        std::optional<std::string> trace;
        if (text.ok()) trace = playForTrace(text.text, error);
        if (!trace) {
            err << "busgame golden: " << script.string() << ": " << (text.ok() ? error : text.error) << "\n";
            code = 2;
            continue;
        }
        const auto now = hashScenes(*trace);
        auto hashesPath = script;
        hashesPath.replace_extension(".hashes");
        std::vector<SceneHash> was;
        std::ifstream stored(hashesPath, std::ios::binary);
        if (stored) {
            std::stringstream text;
            text << stored.rdbuf();
            auto parsed = parseHashes(text.str());
            if (!parsed && !update) {
                err << "busgame golden: " << hashesPath.string() << " is not a hashes file\n";
                code = 2;
                continue;
            }
            // On update an unreadable list leaves `was` empty, so every scene is reported as new
            // and the file is replaced.
            if (parsed) was = *parsed;
        } else if (!update) {
            err << "busgame golden: " << name << ": no " << hashesPath.filename().string()
                << "; record it with --update\n";
            code = std::max(code, 1);
            continue;
        }
        const auto changes = compareHashes(was, now);
        for (const auto& c : changes) out << name << ": " << c << "\n";
        if (update) {
            // An unchanged list is not rewritten.
            if (!changes.empty()) {
                std::ofstream f(hashesPath, std::ios::binary);
                f << formatHashes(now);
                if (!f) {
                    err << "busgame golden: cannot write " << hashesPath.string() << "\n";
                    code = 2;
                    continue;
                }
            }
            out << name << ": " << (changes.empty() ? "unchanged" : "recorded") << " (" << now.size()
                << " scenes)\n";
        } else {
            out << name << ": " << (changes.empty() ? "ok" : "CHANGED") << "\n";
            if (!changes.empty()) code = std::max(code, 1);
        }
    }
    if (code == 1) out << "a golden run changed; if that was meant, `busgame golden --update` records it\n";
    return code;
}

}  // namespace runner
