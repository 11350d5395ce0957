// Feeds arbitrary bytes to the script parser and checks what the runner relies on: every line is
// either one command or one error, in line order, and every string that may reach the JSON trace
// is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "runner/script.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// nlohmann::json throws on invalid UTF-8 when dumping, as the trace writer would.
void requireJsonSafe(const std::string& s) {
    (void)nlohmann::json(s).dump();
}

// Names are echoed into the trace, so they must be non-empty, trimmed and valid text.
void requireName(const std::string& s) {
    require(!s.empty() && s.front() != ' ' && s.back() != ' ' && s.back() != '\r');
    requireJsonSafe(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const runner::ParseResult result = runner::parseScript(text);

    int lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;

    int last = 0;
    std::size_t c = 0, e = 0;
    while (c < result.commands.size() || e < result.errors.size()) {
        const bool takeCommand =
            e == result.errors.size() ||
            (c < result.commands.size() && result.commands[c].line < result.errors[e].line);
        const int line = takeCommand ? result.commands[c++].line : result.errors[e++].line;
        require(line > last && line <= lines);  // one outcome per line, never two
        last = line;
    }
    for (const auto& error : result.errors) {
        require(!error.message.empty());
        requireJsonSafe(error.message);
    }
    for (const auto& command : result.commands) {
        std::visit(
            [](const auto& a) {
                using T = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<T, runner::cmd::Wait>)
                    require(a.seconds >= 0 && a.seconds <= 86400);
                if constexpr (std::is_same_v<T, runner::cmd::AdsDelay>)
                    require(a.seconds >= 0 && a.seconds <= 3600);
                if constexpr (std::is_same_v<T, runner::cmd::Frames>) require(a.n >= 0 && a.n <= 100'000'000);
                if constexpr (std::is_same_v<T, runner::cmd::Drive>)
                    require(a.throttle >= -1 && a.throttle <= 1 && a.steer >= -1 && a.steer <= 1);
                if constexpr (std::is_same_v<T, runner::cmd::Press>) requireName(a.op);
                if constexpr (std::is_same_v<T, runner::cmd::Set>) requireName(a.key);
                if constexpr (std::is_same_v<T, runner::cmd::Show>) requireName(a.name);
                if constexpr (std::is_same_v<T, runner::cmd::Contact>) requireName(a.tag);
                if constexpr (std::is_same_v<T, runner::cmd::Tap>) requireName(a.path);
            },
            command.action);
    }
    return 0;
}
