#include "web/web_session.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "app/store_location.h"
#include "platform/engine/button.h"
#include "platform/engine/memory_store.h"
#include "runner/scene_query.h"
#include "web/syncing_store.h"

namespace web {
namespace {

constexpr double kLongestFrame = 0.25;
constexpr int kFps = 60;

// The input of a replay session: the script is all that acts.
app::PlayInput idle(runner::Runner& runner) {
    app::PlayInput in;
    in.boot = [&runner] { runner.boot(); };
    in.press = [](const std::string&, std::optional<int>) {};
    in.tap = [](const std::string&, const engine::Ref<engine::Button>&) {};
    in.drive = [](float, float) {};
    in.closeAd = in.earnReward = [] {};
    in.appState = [](bool) {};
    in.network = [](bool) {};
    in.frame = in.finish = [] {};
    return in;
}

}  // namespace

WebSession::WebSession(const std::string& storeFile, std::function<void()> saved,
                       std::optional<std::string> replay)
    : events_(std::tmpfile()), script_(std::tmpfile()) {
    std::unique_ptr<engine::SettingsStore> store;
    if (!storeFile.empty()) {
        // What opening found wrong with the save (moved aside) is what the page tells the player.
        std::string error;
        std::vector<std::string> notices;
        store = app::openStore(storeFile, error, &notices);
        for (const auto& notice : notices) storeProblem_ += notice + "\n";
        if (!store) storeProblem_ += error + "\n";
    }
    if (!store) store = std::make_unique<engine::MemoryStore>();
    game_ =
        std::make_unique<app::GameApp>(std::make_unique<SyncingStore>(std::move(store), std::move(saved)));
    if (replay) {
        // A replay is the runner's own run of the script, spread over the page's frames; nobody's input.
        replayText_ = std::move(*replay);
        player_ = std::make_unique<ReplayPlayer>(replayText_);
        runner_ = std::make_unique<runner::Runner>(*game_, events_, runner::Runner::Options{kFps, {}});
        input_ = idle(*runner_);
        return;
    }
    // The live game goes through the recorder, as the terminal's does with --record: its trace is the
    // events the page takes, its script the replay.
    recorder_ = std::make_unique<runner::Recorder>(*game_, script_, events_,
                                                   runner::Recorder::Options{kFps, "the page"});
    runner_ = std::make_unique<runner::Runner>(*game_, nullptr, runner::Runner::Options{kFps, {}});
    input_ = recorder_->input();
}

WebSession::~WebSession() {
    recorder_.reset();  // it writes the frames it owes
    runner_.reset();
    game_.reset();
    if (events_) std::fclose(events_);
    if (script_) std::fclose(script_);
}

void WebSession::boot() {
    input_.boot();
}

void WebSession::tick(double seconds) {
    // Whole frames, rounded to the nearest: a display frame a hair short of 1/60 s still steps once, and
    // over time the game keeps to the wall clock. Frame counts then say it all, for the replay and the trace.
    const double step = 1.0 / kFps;
    owed_ += std::clamp(seconds, 0.0, kLongestFrame);
    while (owed_ >= step / 2) {
        frame();
        owed_ -= step;
    }
}

void WebSession::frame() {
    if (player_) {
        if (!replayOver_) replayOver_ = !player_->step(*runner_, kFps);
        return;
    }
    // The driving input is held until changed: the bus of a level loaded meanwhile gets it too.
    input_.drive(throttle_, steer_);
    input_.frame();
}

void WebSession::press(const std::string& op, int arg) {
    input_.press(op, arg < 0 ? std::nullopt : std::optional<int>(arg));
}

void WebSession::tap(const std::string& path) {
    // This very button, through the input queue and under its rules (it reaches the second of three mode
    // buttons, which a press of the operation would not).
    engine::Ref<engine::Button> button;
    if (auto* object = runner::SceneQuery(game_->engine()).resolvePath(path).getOrNull())
        button = object->getComponent<engine::Button>();
    input_.tap(path, button);
}

void WebSession::drive(double throttle, double steer) {
    throttle_ = static_cast<float>(std::clamp(throttle, -1.0, 1.0));
    steer_ = static_cast<float>(std::clamp(steer, -1.0, 1.0));
}

void WebSession::adClose() {
    input_.closeAd();
}
void WebSession::adReward() {
    input_.earnReward();
}

void WebSession::setBackground(bool background) {
    input_.appState(background);
}

void WebSession::setNetwork(bool online) {
    input_.network(online);
}

void WebSession::exportFrame() {
    builder_.build(game_->engine(), game_->ads(), view_);
    packer_.pack(view_);
}

std::string WebSession::state() {
    return runner_->describeState().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string WebSession::takeEvents() {
    std::fflush(events_);
    // Writers leave the position at the end of the text, so it equals the number of bytes waiting.
    long size = std::ftell(events_);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    std::rewind(events_);
    size_t got = std::fread(text.data(), 1, text.size(), events_);
    text.resize(got);
    // Start the file afresh (the writers keep the same FILE): a long session must not keep every line.
    std::rewind(events_);
    // Truncating does not move the position, so the rewind above is needed too. If truncation
    // fails, the seek keeps new lines from overwriting the old text from its start.
    if (ftruncate(fileno(events_), 0) != 0) std::fseek(events_, 0, SEEK_END);
    return text;
}

void WebSession::set(const std::string& key, int value) {
    if (recorder_) recorder_->apply(runner::cmd::Set{key, static_cast<int32_t>(value)});
}

std::string WebSession::replay() {
    if (!recorder_) return replayText_;
    recorder_->finish();
    std::fflush(script_);
    std::string text;
    std::rewind(script_);
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, script_)) > 0;) text.append(chunk, got);
    std::fseek(script_, 0, SEEK_END);  // the recorder writes on at the end
    return text;
}

std::string WebSession::storeValues() {
    return runner_->describeStore()["values"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool WebSession::quitRequested() {
    return game_->engine().app().quitRequested();
}

}  // namespace web
