#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace runner {

/// One struct per play-test script command; fields hold the already-validated arguments.
namespace cmd {

/// `wait SECONDS`: run frames for that much real time (0..86400).
struct Wait {
    double seconds = 0.0;
    bool operator==(const Wait&) const = default;
};

/// `frames N`: run N frames (0..100000000).
struct Frames {
    std::int64_t n = 0;
    bool operator==(const Frames&) const = default;
};

/// `press OP [ARG]`: press the first usable button bound to OP (and ARG, when given).
struct Press {
    std::string op;
    std::optional<std::int32_t> arg;
    bool operator==(const Press&) const = default;
};

/// `tap PATH`: press the one button at PATH (a name with optional `/child` steps, as `show` takes it).
struct Tap {
    std::string path;
    bool operator==(const Tap&) const = default;
};

/// `contact TAG`: start a trigger contact with the first active object tagged TAG (rest of the line).
struct Contact {
    std::string tag;
    bool operator==(const Contact&) const = default;
};

/// `drive THROTTLE STEER`: hold this driving input, each in -1..1.
struct Drive {
    double throttle = 0.0;
    double steer = 0.0;
    bool operator==(const Drive&) const = default;
};

/// `set KEY VALUE`: write a settings key directly.
struct Set {
    std::string key;
    std::int32_t value = 0;
    bool operator==(const Set&) const = default;
};

/// `network on|off`.
struct Network {
    bool on = true;
    bool operator==(const Network&) const = default;
};

/// `ads fill on|off`.
struct AdsFill {
    bool on = true;
    bool operator==(const AdsFill&) const = default;
};

/// `ads delay SECONDS`: real time an ad load takes (0..3600).
struct AdsDelay {
    double seconds = 0.0;
    bool operator==(const AdsDelay&) const = default;
};

/// `ads present ok|fail`.
struct AdsPresent {
    bool ok = true;
    bool operator==(const AdsPresent&) const = default;
};

/// `analytics ready|fail`.
struct Analytics {
    bool ready = true;
    bool operator==(const Analytics&) const = default;
};

/// `ad close`: close the full-screen ad on screen.
struct AdClose {
    bool operator==(const AdClose&) const = default;
};

/// `ad reward`: earn the reward of the rewarded ad on screen.
struct AdReward {
    bool operator==(const AdReward&) const = default;
};

/// `app background|foreground`.
struct AppState {
    bool background = false;
    bool operator==(const AppState&) const = default;
};

/// `show NAME`: print an object line; NAME is the rest of the line and may hold `/child` steps.
struct Show {
    std::string name;
    bool operator==(const Show&) const = default;
};

/// `store`: print a store_dump line.
struct Store {
    bool operator==(const Store&) const = default;
};

/// `state`: print a state line.
struct State {
    bool operator==(const State&) const = default;
};

}  // namespace cmd

/// What a script line asks for.
using Action = std::variant<cmd::Wait, cmd::Frames, cmd::Press, cmd::Tap, cmd::Contact, cmd::Drive, cmd::Set,
                            cmd::Network, cmd::AdsFill, cmd::AdsDelay, cmd::AdsPresent, cmd::Analytics,
                            cmd::AdClose, cmd::AdReward, cmd::AppState, cmd::Show, cmd::Store, cmd::State>;

/// A parsed script line: the action and its 1-based line number in the source.
struct Command {
    int line = 0;
    Action action;
    bool operator==(const Command&) const = default;
};

/// A rejected script line.
struct ScriptError {
    int line = 0;
    std::string message;
    bool operator==(const ScriptError&) const = default;
};

/// Every good line as a command and every bad line as one error, both in line order.
struct ParseResult {
    std::vector<Command> commands;
    std::vector<ScriptError> errors;

    /// True when no line was rejected; a script with errors must not be run at all.
    [[nodiscard]] bool ok() const { return errors.empty(); }
};

/// Parses and validates a whole script. Blank lines and comments are skipped. A `#` starts a
/// comment at the start of a line or after a space or tab, so `show Sign#2` names "Sign#2" while
/// `wait 1 # settle` waits one second. CRLF line ends and a leading UTF-8 byte-order mark are
/// accepted; a line that is not valid UTF-8 (outside its comment) is rejected.
[[nodiscard]] ParseResult parseScript(std::string_view text);

/// Rejects each `press` of an operation that is not in `known` (the operations some layout's button is
/// bound to): a typo must not pass as a press that silently fails. Errors stay in line order.
void checkOperations(ParseResult& result, const std::set<std::string, std::less<>>& known);

/// The script line that parses back to `action` (numbers exactly: a real is written as the shortest
/// text that reads back as the same double).
[[nodiscard]] std::string formatAction(const Action& action);

}  // namespace runner
