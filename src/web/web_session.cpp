#include "web/web_session.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "app/store_location.h"
#include "level/level_manager.h"
#include "platform/engine/button.h"
#include "platform/engine/memory_store.h"
#include "platform/vehicle/car_controller.h"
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
    runner_ = std::make_unique<app::Runner>(*game_, events_, app::Runner::Options{60, {}});
    logWriter_ = std::make_unique<app::TraceWriter>(game_->engine(), events_);
    logSink_ = std::make_unique<engine::ScopedLogSink>([this](engine::LogLevel level, std::string_view text) {
        logWriter_->write("log",
                          {{"level", level == engine::LogLevel::Error ? "error" : "info"}, {"text", text}});
    });
    export_ = std::make_unique<SceneExport>(*game_);
    // Every load builds new objects, even of the same scene again (a restart): the page starts afresh.
    game_->engine().trace().listen([this](std::string_view kind, const nlohmann::json&) {
        if (kind == "scene") sceneLoaded_ = true;
    });
}

WebSession::~WebSession() {
    logSink_.reset();
    runner_.reset();
    game_.reset();
    if (events_) std::fclose(events_);
}

void WebSession::boot() {
    game_->boot();
}

void WebSession::applyDrive() {
    auto* manager = game::LevelManager::instance.getOrNull();
    auto* bus = manager ? manager->player.getOrNull() : nullptr;
    if (!bus) return;
    if (auto* car = bus->getComponent<vehicle::CarController>().getOrNull()) car->setInput(throttle_, steer_);
}

void WebSession::tick(double seconds) {
    applyDrive();
    game_->tick(std::clamp(seconds, 0.0, kLongestFrame));
    if (sceneLoaded_) {
        sceneLoaded_ = false;
        export_->reset();
    }
}

void WebSession::press(const std::string& op, int arg) {
    game_->engine().input().press(op, arg < 0 ? std::nullopt : std::optional<int>(arg));
}

void WebSession::tap(const std::string& path) {
    // This very button, through the input queue and under its rules (it reaches the second of three mode
    // buttons, which a press of the operation would not).
    engine::Ref<engine::Button> button;
    if (auto* object = app::SceneQuery(game_->engine()).resolvePath(path).getOrNull()) button = object->getComponent<engine::Button>();
    game_->engine().input().tap(button);
}

void WebSession::drive(double throttle, double steer) {
    throttle_ = static_cast<float>(std::clamp(throttle, -1.0, 1.0));
    steer_ = static_cast<float>(std::clamp(steer, -1.0, 1.0));
}

void WebSession::adClose() {
    game_->ads().closeTop();
}
void WebSession::adReward() {
    game_->ads().earnReward();
}

void WebSession::setBackground(bool background) {
    game_->ads().setAppState(background ? adsdk::AppState::Background : adsdk::AppState::Foreground);
}

void WebSession::setNetwork(bool online) {
    game_->engine().app().setInternetReachable(online);
}

std::string WebSession::frame() {
    return export_->frame().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
