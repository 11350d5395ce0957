#include "runner/recorder.h"

#include <map>
#include <string>

namespace runner {

// What opening the save found wrong stays with the front-end: the replay starts from the `set` lines, not
// from that file, so neither trace has those notices.
Recorder::Recorder(app::GameApp& game, std::FILE* script, std::FILE* trace, Options options)
    : game_(game),
      script_(script),
      options_(options),
      runner_(game, trace, Runner::Options{options.fps, {}}) {}

void Recorder::line(const std::string& text) {
    if (!script_) return;
    std::fputs(text.c_str(), script_);
    std::fputc('\n', script_);
    // Line by line: a game that ends abruptly still leaves a replay of all it played.
    std::fflush(script_);
}

void Recorder::boot() {
    // Taken before the first scene can write anything: the save as the game found it.
    std::map<std::string, int32_t> save;
    for (const auto& [key, value] : game_.engine().store().all()) save.emplace(key, value);
    line("# A game played with " + options_.source + ", at " + std::to_string(options_.fps) +
         " frames a second: replay it with `busgame script FILE" +
         (options_.fps == 60 ? std::string() : " --fps " + std::to_string(options_.fps)) + "`.");
    runner_.boot();
    line("# The save it started from.");
    for (const auto& [key, value] : save) {
        // A key no script line can name (an edited save) is left out, and said so.
        if (key.empty() || key.find_first_of(" \t\r\n#") != std::string::npos)
            line("# left out: a key with a space, tab or '#' in its name");
        else
            apply(cmd::Set{key, value});
    }
    line("# The world around it.");
    apply(cmd::Network{game_.engine().app().internetReachable()});
    apply(cmd::AdsFill{game_.ads().fill()});
    apply(cmd::AdsDelay{game_.ads().loadLatency()});
    apply(cmd::AdsPresent{game_.ads().presentationOk()});
    apply(cmd::Analytics{game_.analytics().checkResult() == analytics::Status::Available});
    if (game_.ads().appState() == adsdk::AppState::Background) apply(cmd::AppState{true});
    line("# The play.");
}

void Recorder::apply(const Action& action) {
    if (const auto* d = std::get_if<cmd::Drive>(&action)) {
        if (drive_ == *d) return;
        drive_ = *d;
    }
    flushFrames();
    line(formatAction(action));
    runner_.execute(action);
}

void Recorder::frame() {
    ++owed_;
    runner_.execute(cmd::Frames{1});
}

void Recorder::flushFrames() {
    if (owed_ == 0) return;
    line(formatAction(cmd::Frames{owed_}));
    owed_ = 0;
}

void Recorder::finish() {
    flushFrames();
}

app::PlayInput Recorder::input() {
    app::PlayInput in;
    in.boot = [this] { boot(); };
    in.press = [this](const std::string& op, std::optional<int> arg) { apply(cmd::Press{op, arg}); };
    // The path reaches the very button the front-end taps (the view's paths are what `tap` takes).
    in.tap = [this](const std::string& path, const engine::Ref<engine::Button>&) { apply(cmd::Tap{path}); };
    in.drive = [this](float throttle, float steer) { apply(cmd::Drive{throttle, steer}); };
    in.closeAd = [this] { apply(cmd::AdClose{}); };
    in.earnReward = [this] { apply(cmd::AdReward{}); };
    in.appState = [this](bool background) { apply(cmd::AppState{background}); };
    in.network = [this](bool reachable) { apply(cmd::Network{reachable}); };
    in.frame = [this] { frame(); };
    in.finish = [this] { finish(); };
    return in;
}

}  // namespace runner
