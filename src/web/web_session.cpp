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

}  // namespace

WebSession::WebSession(const std::string& storeFile, std::function<void()> saved) : events_(std::tmpfile()) {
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
    runner_ = std::make_unique<runner::Runner>(*game_, events_, runner::Runner::Options{60, {}});
    logWriter_ = std::make_unique<runner::TraceWriter>(game_->engine(), events_);
    logSink_ = std::make_unique<engine::ScopedLogSink>([this](engine::LogLevel level, std::string_view text) {
        logWriter_->write("log",
                          {{"level", level == engine::LogLevel::Error ? "error" : "info"}, {"text", text}});
    });
    // The page steps frames of its own length (tick); every other action goes through the play input.
    input_ = app::PlayInput::direct(*game_, 1.0 / 60.0);
}

WebSession::~WebSession() {
    logSink_.reset();
    runner_.reset();
    game_.reset();
    if (events_) std::fclose(events_);
}

void WebSession::boot() {
    input_.boot();
}

void WebSession::tick(double seconds) {
    // The driving input is held until changed: the bus of a level loaded meanwhile gets it too.
    input_.drive(throttle_, steer_);
    game_->tick(std::clamp(seconds, 0.0, kLongestFrame));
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
    long size = std::ftell(events_);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    std::rewind(events_);
    size_t got = std::fread(text.data(), 1, text.size(), events_);
    text.resize(got);
    // Start the file afresh (the writers keep the same FILE): a long session must not keep every line.
    std::rewind(events_);
    if (ftruncate(fileno(events_), 0) != 0) std::fseek(events_, 0, SEEK_END);
    return text;
}

void WebSession::set(const std::string& key, int value) {
    game_->engine().setInt(key, static_cast<int32_t>(value));
}

std::string WebSession::storeValues() {
    return runner_->describeStore()["values"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool WebSession::quitRequested() {
    return game_->engine().app().quitRequested();
}

}  // namespace web
