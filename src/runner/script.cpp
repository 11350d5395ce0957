/*
 * Translates between play-test script text and typed actions, in both directions. Parsing takes
 * one line at a time: the comment is cut, the blanks are trimmed, the text is checked as UTF-8,
 * and the first word picks a parser, which returns an action or one message. A bad line is
 * recorded and the parse goes on, so one pass reports the faults of the whole script. The check of
 * press operations runs afterwards on that result and adds to its errors. Formatting writes an
 * action back as a line the parser accepts, which recording and replay rely on.
 */
#include "runner/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace runner {
namespace {

using Tokens = std::vector<std::string_view>;

// The limits are also spelled out as text in the error messages of the parsers that use them, so a
// change here needs the same change there.
constexpr double kMaxWaitSeconds = 86400.0;
constexpr double kMaxAdDelaySeconds = 3600.0;
constexpr std::int64_t kMaxFrames = 100'000'000;
constexpr std::size_t kQuoteLimit = 40;  // bytes of a bad token shown in a message

// '\n' is not in the list, since parseScript has already split on it. '\r' is, which lets trim()
// drop the end of a CRLF line.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    // The result is a view into the caller's text, like those of stripComment and split: it is
    // valid only as long as that text.
    return s;
}

// Only a `#` that begins a word starts a comment, so object names such as "Sign#2" survive.
std::string_view stripComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // "show Sign#2" is kept whole, while "show Sign #2" is cut to "show Sign ". There is no
        // way to escape a '#' that begins a word.
        if (line[i] == '#' && (i == 0 || isBlank(line[i - 1]))) return line.substr(0, i);
    }
    return line;
}

Tokens split(std::string_view s) {
    Tokens out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        const std::size_t start = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        // Runs of blanks count as one separator and blanks at the end add no token, so a token is
        // never empty.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is malformed (overlong forms and
// surrogates included), so names reaching the JSON trace are always valid text.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    // Unsigned, because plain char may be signed and bytes from 0x80 up would then compare as
    // negative numbers.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out: they could only start an overlong form of an ASCII character.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // E0 followed by a byte below A0 would be overlong, and ED followed by one above 9F would
        // be a surrogate (U+D800 to U+DFFF).
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // The same narrowing for four bytes: F0 below 90 would be overlong, and F4 above 8F would
        // pass U+10FFFF, the last code point.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Has to come before the reads below, which would otherwise run past the end when a sequence
    // is cut off.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return n;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        // Also keeps the loop moving: a length of zero would leave `i` where it is for ever.
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// A token as shown in a message: quoted, control bytes escaped, long ones cut at a character edge.
std::string quote(std::string_view token) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "'";
    std::size_t i = 0;
    while (i < token.size()) {
        const std::size_t n = utf8Length(token, i);  // the line was checked, so n > 0
        // Counts bytes of the token, not of the escaped output. A token of 40 bytes is shown
        // whole; with 39 ASCII bytes and then a two-byte character, the cut falls after byte 39.
        if (i + n > kQuoteLimit) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(token[i]);
        // A control byte would garble the message or the terminal, so byte 0x1B is shown as the
        // four characters \x1B.
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out.append(token.substr(i, n));
        }
        i += n;
    }
    out += "'";
    return out;
}

// Kept apart because each gets its own wording: text that is no number, an infinity or NaN, and a
// number too large for the type.
enum class Number { ok, malformed, notFinite, outOfRange };

// std::from_chars is locale-independent and takes no hex prefix and no '+'; the whole token must go.
Number toReal(std::string_view s, double& out) {
#if defined(__EMSCRIPTEN__)
    // The web toolchain's library has no floating-point from_chars: strtod, with what it takes beyond
    // from_chars (a sign, spaces, hex) refused first so that both builds read a script alike.
    if (s.empty() || s.size() > 512 || s.front() == '+' || s.find_first_of(" \t\n\r\f\vxXpP") != s.npos)
        return Number::malformed;
    // strtod needs a terminating zero, which a view into the middle of a script does not have.
    std::string copy(s);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left from
    // earlier would be misread below.
    errno = 0;
    out = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return Number::malformed;
    if (errno == ERANGE) return Number::outOfRange;
#else
    const char* last = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), last, out);
    // Stopping early counts as malformed: "1.5x" is read up to the x. This goes before the range
    // test, so a huge number with junk behind it is called malformed too.
    if (ec == std::errc::invalid_argument || ptr != last) return Number::malformed;
    if (ec == std::errc::result_out_of_range) return Number::outOfRange;
#endif
    // The conversion accepts words such as "inf" and "nan", so they have to be caught here.
    if (!std::isfinite(out)) return Number::notFinite;
    return Number::ok;
}

// Reads into 64 bits although most callers want less: 3000000000 still parses here, and the caller
// can say it is out of range instead of calling it no number.
Number toInt(std::string_view s, std::int64_t& out) {
    const char* last = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), last, out, 10);
    if (ec == std::errc::invalid_argument || ptr != last) return Number::malformed;
    if (ec == std::errc::result_out_of_range) return Number::outOfRange;
    return Number::ok;
}

// The outcome of one line: an action, or the one message that rejects the line.
struct LineResult {
    // Set when the line is good, and then `error` is empty. parseScript tests this member alone to
    // tell the two cases apart.
    std::optional<Action> action;
    std::string error;
};

LineResult fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

std::string prefix(std::string_view name) {
    return std::string(name) + ": ";
}

std::string expected(std::string_view name, std::string_view what) {
    return prefix(name) + "expected " + std::string(what);
}

std::string expectedGot(std::string_view name, std::string_view what, std::string_view token) {
    return expected(name, what) + ", got " + quote(token);
}

// Empty when `args` holds one token per entry of `what`; otherwise names the missing or the first extra one.
std::string checkCount(std::string_view name, const Tokens& args,
                       std::initializer_list<std::string_view> what) {
    // The counts are compared before any value is read, so the parsers can index `args` freely
    // once this returns empty. The first token beyond the expected ones is the one quoted.
    if (args.size() > what.size())
        return prefix(name) + "unexpected extra argument " + quote(args[what.size()]);
    if (args.size() == what.size()) return {};
    std::string missing;
    // Starts at the first entry without a token: "drive 0.5" reports "drive: expected steer", and
    // "drive" alone reports "drive: expected throttle and steer".
    for (auto it = what.begin() + static_cast<std::ptrdiff_t>(args.size()); it != what.end(); ++it) {
        if (!missing.empty()) missing += " and ";
        missing += *it;
    }
    return expected(name, missing);
}

// A real number in [lo, hi]; `what` names it in messages.
std::string readReal(std::string_view name, std::string_view what, std::string_view token, double lo,
                     double hi, std::string_view range, double& out) {
    // Returns an empty string on success and the full message otherwise. `out` may have been
    // written even when a message comes back, so callers use it only after an empty result.
    switch (toReal(token, out)) {
        case Number::malformed:
            return expectedGot(name, what, token);
        case Number::notFinite:
            return prefix(name) + std::string(what) + " must be a finite number, got " + quote(token);
        // A number too big for a double is still a number, so it falls through to the same range
        // message as one outside [lo, hi].
        case Number::outOfRange:
            break;
        case Number::ok:
            // Both ends are included, so "drive 1 -1" is accepted.
            if (out >= lo && out <= hi) return {};
            break;
    }
    return prefix(name) + std::string(what) + " must be between " + std::string(range) + ", got " +
           quote(token);
}

// A 32-bit integer; `what` names it when it is not a number, `label` when it does not fit.
std::string readInt32(std::string_view name, std::string_view what, std::string_view label,
                      std::string_view token, std::int32_t& out) {
    std::int64_t v = 0;
    const Number status = toInt(token, v);
    if (status == Number::malformed) return expectedGot(name, what, token);
    // Two ways to be too large end in the same message below: 3000000000 fits 64 bits and fails
    // here, while a number of 30 digits already failed in toInt.
    if (status == Number::ok && v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max()) {
        out = static_cast<std::int32_t>(v);
        return {};
    }
    return prefix(name) + std::string(label) + " " + quote(token) +
           " is out of range (-2147483648 to 2147483647)";
}

// One of two exact words: `yes` gives true, `no` false.
std::string readChoice(std::string_view name, const Tokens& args, std::string_view yes, std::string_view no,
                       bool& out) {
    // Joined into one entry for checkCount, so a missing word reads "network: expected on or off"
    // rather than as two missing arguments.
    const std::string what = std::string(yes) + " or " + std::string(no);
    if (auto error = checkCount(name, args, {what}); !error.empty()) return error;
    // Compared exactly, letter case included: "On" is refused.
    if (args[0] == yes || args[0] == no) {
        out = args[0] == yes;
        return {};
    }
    return expectedGot(name, what, args[0]);
}

// `T` has to be a command that can be built from a single bool; the first of the two words stands
// for true.
template <typename T>
LineResult choice(std::string_view name, const Tokens& args, std::string_view yes, std::string_view no) {
    bool value = false;
    if (auto error = readChoice(name, args, yes, no, value); !error.empty()) return fail(std::move(error));
    return {Action{T{value}}, {}};
}

LineResult parseWait(const Tokens& args) {
    if (auto error = checkCount("wait", args, {"seconds"}); !error.empty()) return fail(std::move(error));
    double s = 0.0;
    // Zero is allowed. How many frames the seconds make is left to the runner, since the frame
    // rate is not known here.
    if (auto error = readReal("wait", "seconds", args[0], 0.0, kMaxWaitSeconds, "0 and 86400", s);
        !error.empty())
        return fail(std::move(error));
    return {Action{cmd::Wait{s}}, {}};
}

LineResult parseFrames(const Tokens& args) {
    if (auto error = checkCount("frames", args, {"a frame count"}); !error.empty())
        return fail(std::move(error));
    std::int64_t n = 0;
    const Number status = toInt(args[0], n);
    // A fraction such as "1.5" ends up here, because the integer parse stops at the point.
    if (status == Number::malformed) return fail(expectedGot("frames", "a whole number of frames", args[0]));
    // "-1" is a valid integer to toInt and gets the range message, not the one for text that is no
    // number.
    if (status != Number::ok || n < 0 || n > kMaxFrames)
        return fail("frames: count must be between 0 and 100000000, got " + quote(args[0]));
    return {Action{cmd::Frames{n}}, {}};
}

LineResult parsePress(const Tokens& args) {
    // Counted by hand rather than by checkCount, which has no notion of an optional argument.
    if (args.empty()) return fail(expected("press", "an operation"));
    if (args.size() > 2) return fail("press: unexpected extra argument " + quote(args[2]));
    // Copies the text: tokens are views into the script, and the command may outlive it.
    cmd::Press press{std::string(args[0]), std::nullopt};
    if (args.size() == 2) {
        std::int32_t arg = 0;
        if (auto error = readInt32("press", "an integer argument", "argument", args[1], arg); !error.empty())
            return fail(std::move(error));
        // Left unset when the script gives no number, which differs from giving 0: an unset
        // argument asks for no particular one.
        press.arg = arg;
    }
    return {Action{std::move(press)}, {}};
}

LineResult parseDrive(const Tokens& args) {
    if (auto error = checkCount("drive", args, {"throttle", "steer"}); !error.empty())
        return fail(std::move(error));
    cmd::Drive drive;
    // Both values are checked before the command is built, so an action never leaves here with
    // just one of them read.
    if (auto error = readReal("drive", "throttle", args[0], -1.0, 1.0, "-1 and 1", drive.throttle);
        !error.empty())
        return fail(std::move(error));
    if (auto error = readReal("drive", "steer", args[1], -1.0, 1.0, "-1 and 1", drive.steer); !error.empty())
        return fail(std::move(error));
    return {Action{drive}, {}};
}

LineResult parseSet(const Tokens& args) {
    if (auto error = checkCount("set", args, {"a key", "an integer value"}); !error.empty())
        return fail(std::move(error));
    std::int32_t value = 0;
    if (auto error = readInt32("set", "an integer value", "value", args[1], value); !error.empty())
        return fail(std::move(error));
    // The key is a single token, so a name with a blank in it cannot be written in a script.
    return {Action{cmd::Set{std::string(args[0]), value}}, {}};
}

LineResult parseAds(const Tokens& args) {
    static constexpr std::string_view kWhat = "fill, delay or present";
    if (args.empty()) return fail(expected("ads", kWhat));
    // Without the second word, so that the counts and the quoted extra argument refer to what
    // follows "fill", "present" or "delay".
    const Tokens rest(args.begin() + 1, args.end());
    if (args[0] == "fill") return choice<cmd::AdsFill>("ads fill", rest, "on", "off");
    if (args[0] == "present") return choice<cmd::AdsPresent>("ads present", rest, "ok", "fail");
    if (args[0] == "delay") {
        // "ads delay" needs a number rather than one of two words, so it cannot share choice<>()
        // with its neighbours.
        if (auto error = checkCount("ads delay", rest, {"seconds"}); !error.empty())
            return fail(std::move(error));
        double s = 0.0;
        if (auto error = readReal("ads delay", "seconds", rest[0], 0.0, kMaxAdDelaySeconds, "0 and 3600", s);
            !error.empty())
            return fail(std::move(error));
        return {Action{cmd::AdsDelay{s}}, {}};
    }
    return fail(expectedGot("ads", kWhat, args[0]));
}

LineResult parseAd(const Tokens& args) {
    bool close = false;
    // `close` is true for "close" and false for "reward"; the two become different command types
    // below, not one command with a flag.
    if (auto error = readChoice("ad", args, "close", "reward", close); !error.empty())
        return fail(std::move(error));
    return close ? LineResult{Action{cmd::AdClose{}}, {}} : LineResult{Action{cmd::AdReward{}}, {}};
}

template <typename T>
LineResult bare(std::string_view name, const Tokens& args) {
    // An empty list of expected arguments refuses whatever follows: "store x" gives "store:
    // unexpected extra argument 'x'".
    if (auto error = checkCount(name, args, {}); !error.empty()) return fail(std::move(error));
    return {Action{T{}}, {}};
}

// `show`, `tap` and `contact` take the rest of the line, inner spaces kept.
template <typename T>
LineResult restOfLine(std::string_view name, std::string_view rest, std::string_view what) {
    // The rest is already trimmed, so a line with blanks alone after the word counts as having no
    // name.
    if (rest.empty()) return fail(expected(name, what));
    return {Action{T{std::string(rest)}}, {}};
}

// The line must be trimmed and not empty: front() on an empty token list is undefined, and
// parseScript skips empty lines before calling this.
LineResult parseLine(std::string_view line) {
    const Tokens tokens = split(line);
    const std::string_view word = tokens.front();
    const std::string_view rest =
        trim(line.substr(word.size()));  // the line is trimmed: it starts with `word`
    const Tokens args(tokens.begin() + 1, tokens.end());

    // Exact match, letter case included. A new command needs a line here and a branch in
    // formatAction, or it cannot be written and read back.
    if (word == "wait") return parseWait(args);
    if (word == "frames") return parseFrames(args);
    if (word == "press") return parsePress(args);
    if (word == "tap") return restOfLine<cmd::Tap>("tap", rest, "a button path");
    if (word == "contact") return restOfLine<cmd::Contact>("contact", rest, "a tag");
    if (word == "drive") return parseDrive(args);
    if (word == "set") return parseSet(args);
    if (word == "network") return choice<cmd::Network>("network", args, "on", "off");
    if (word == "ads") return parseAds(args);
    if (word == "analytics") return choice<cmd::Analytics>("analytics", args, "ready", "fail");
    if (word == "ad") return parseAd(args);
    if (word == "app") return choice<cmd::AppState>("app", args, "background", "foreground");
    if (word == "show") return restOfLine<cmd::Show>("show", rest, "an object name");
    if (word == "store") return bare<cmd::Store>("store", args);
    if (word == "state") return bare<cmd::State>("state", args);
    return fail("unknown command " + quote(word));
}

}  // namespace

ParseResult parseScript(std::string_view text) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first word of the script and make it an unknown
    // command.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

    ParseResult result;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // With no newline left `end` is npos: substr then takes the rest and the next line removes
        // it all, so a last line without a newline is parsed and the loop ends.
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before the blank-line test, so comments and empty lines count too and the
        // numbers match those of a text editor.
        ++number;

        // A trailing '\r' is blank to trim(), which is all CRLF needs.
        const std::string_view line = trim(stripComment(raw));
        if (line.empty()) continue;
        // Done after the comment is cut, so bytes inside a comment are not checked. It has to
        // precede parseLine, whose messages go through quote(), which needs valid text to move
        // forward.
        if (!isValidUtf8(line)) {
            result.errors.push_back({number, "line is not valid UTF-8 text"});
            continue;
        }
        LineResult parsed = parseLine(line);
        if (parsed.action) {
            result.commands.push_back({number, std::move(*parsed.action)});
        } else {
            result.errors.push_back({number, std::move(parsed.error)});
        }
    }
    return result;
}

// Call it after parseScript with the operations the game has buttons for. A command with an
// unknown one stays in the list; the added error is what tells the caller not to run the script.
void checkOperations(ParseResult& result, const std::set<std::string, std::less<>>& known) {
    for (const auto& c : result.commands) {
        const auto* press = std::get_if<cmd::Press>(&c.action);
        if (press == nullptr || known.contains(press->op)) continue;
        result.errors.push_back(
            {c.line, "press: no button of the game is bound to operation " + quote(press->op)});
    }
    std::stable_sort(result.errors.begin(), result.errors.end(),
                     [](const ScriptError& a, const ScriptError& b) { return a.line < b.line; });
}

namespace {

// The text must read back as exactly the same double, or a replay would drift from the recording;
// the shortest such form also keeps lines readable.
std::string real(double v) {
    char buf[32];
#if defined(__EMSCRIPTEN__)
    // No floating-point to_chars in the web toolchain's library: the fewest digits that read back the same
    // (the browser build never records scripts, so its spelling of large numbers may differ).
    for (int precision = 1; precision <= 17; ++precision) {
        // Precision grows until the value survives the round trip: 0.5 stops at one digit, and 17
        // digits are enough for any double.
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
#else
    // to_chars writes no terminating zero, so the string is built from the end it returns. The
    // shortest form of a double takes at most 24 characters, which fits the buffer.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
#endif
}

}  // namespace

// The inverse of parseLine: the words and their order must match what the parsers above expect.
// Names are written as they are, so one with a '#' after a blank, or with blanks at its ends,
// would not read back the same. The last else stands for cmd::State, so a new command type without
// its own branch would be written as "state".
std::string formatAction(const Action& action) {
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, cmd::Wait>)
                return "wait " + real(c.seconds);
            else if constexpr (std::is_same_v<T, cmd::Frames>)
                return "frames " + std::to_string(c.n);
            else if constexpr (std::is_same_v<T, cmd::Press>)
                return "press " + c.op + (c.arg ? " " + std::to_string(*c.arg) : std::string());
            else if constexpr (std::is_same_v<T, cmd::Tap>)
                return "tap " + c.path;
            else if constexpr (std::is_same_v<T, cmd::Contact>)
                return "contact " + c.tag;
            else if constexpr (std::is_same_v<T, cmd::Drive>)
                return "drive " + real(c.throttle) + " " + real(c.steer);
            else if constexpr (std::is_same_v<T, cmd::Set>)
                return "set " + c.key + " " + std::to_string(c.value);
            else if constexpr (std::is_same_v<T, cmd::Network>)
                return std::string("network ") + (c.on ? "on" : "off");
            else if constexpr (std::is_same_v<T, cmd::AdsFill>)
                return std::string("ads fill ") + (c.on ? "on" : "off");
            else if constexpr (std::is_same_v<T, cmd::AdsDelay>)
                return "ads delay " + real(c.seconds);
            else if constexpr (std::is_same_v<T, cmd::AdsPresent>)
                return std::string("ads present ") + (c.ok ? "ok" : "fail");
            else if constexpr (std::is_same_v<T, cmd::Analytics>)
                return std::string("analytics ") + (c.ready ? "ready" : "fail");
            else if constexpr (std::is_same_v<T, cmd::AdClose>)
                return "ad close";
            else if constexpr (std::is_same_v<T, cmd::AdReward>)
                return "ad reward";
            else if constexpr (std::is_same_v<T, cmd::AppState>)
                return std::string("app ") + (c.background ? "background" : "foreground");
            else if constexpr (std::is_same_v<T, cmd::Show>)
                return "show " + c.name;
            else if constexpr (std::is_same_v<T, cmd::Store>)
                return "store";
            else
                return "state";
        },
        action);
}

}  // namespace runner
