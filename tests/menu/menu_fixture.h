#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_controller.h"
#include "ads/analytics.h"
#include "menu/main_menu_handler.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/analytics_sdk/analytics.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "scenes/main_menu_layout.h"

// The menu scene as the game runs it: the ad network and the analytics service plugged in as the app does,
// the ad controller and the logger on a persistent object made by a boot scene before the menu, a trivial
// level scene to load, frames driven by hand. Ads do not fill unless a test says so, so no full-screen ad
// takes the input.
class MenuTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr const char* kAppOpenUnit = "unit-appopen";

    struct Write {
        std::string key;
        int value;
        double time;  // game time of the write
    };

    MenuTest() {
        adsdk::MobileAds::install(&net);
        analytics::Analytics::install(&service);
        net.setDispatcher([this](std::string_view what, const std::function<void()>& delivery) {
            engine.dispatcher().run("AdNetwork", what, delivery);
        });
        net.setFill(false);
        engine.addServicePump([this] { net.pump(engine.realtimeSinceStartup()); });
        engine.addServicePump([this] { service.pump(); });
        engine.input().setBlocker([this] { return net.onScreen().has_value(); });

        engine.scenes().registerScene("Boot", [](engine::Scene& s) {
            auto adsManager = s.root("adsManager");
            adsManager->addComponent<game::Ad_Controller>()->appOpnId = kAppOpenUnit;
            adsManager->addComponent<game::ANALYTICS>();
        });
        engine.scenes().registerScene("MainMenu", scenes::buildMainMenu);
        engine.scenes().registerScene("GamePlay", [](engine::Scene& s) { s.root("LevelRoot"); });
        engine.trace().listen([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "store") writes.push_back({f["key"], f["value"], engine.time()});
            if (kind == "ad" && f.contains("call") && f.contains("format"))
                adCalls.push_back(f["call"].get<std::string>() + " " + f["format"].get<std::string>() + " " +
                                  f["unit"].get<std::string>());
            if (kind == "analytics") analyticsEvents.push_back(f["event"]);
        });
        engine.input().onResult([this](const engine::InputQueue::Press&, bool ok) { lastPressOk = ok; });
        // Most tests are a menu visit after the first of the run; the launch tests set it back.
        game::MainMenuHandler::isAppOpen = false;
    }
    ~MenuTest() override {
        adsdk::MobileAds::install(nullptr);
        analytics::Analytics::install(nullptr);
    }

    /// Creates the ad controller as the splash would, unless one lives already.
    void boot() {
        if (!game::Ad_Controller::exists()) engine.scenes().loadImmediately("Boot");
    }
    /// Loads the menu scene now (its components are created at once), after the ad controller.
    void open(const std::string& layout = "MainMenu") {
        boot();
        engine.scenes().loadImmediately(layout);
    }
    /// Frames at 60 fps for that long.
    void run(double seconds) {
        for (long i = 0; i < std::lround(seconds / kFrame); ++i) engine.tick(kFrame);
    }
    /// Presses a button in the next frame; returns whether a button took it.
    bool press(const std::string& op, std::optional<int> arg = std::nullopt) {
        lastPressOk = false;
        engine.input().press(op, arg);
        engine.tick(kFrame);
        return lastPressOk;
    }
    /// Opens the menu with the reward taken, so the main screen is up, and lets the first frames run.
    void openAtMainScreen() {
        set("Reward", 1);
        open();
        run(0.5);
    }
    /// From the main screen to the graphics panel with the first bus.
    void toGraphicsPanel() {
        press("play");
        press("SelectFirst");
        press("selectTrain");
    }

    [[nodiscard]] engine::Ref<engine::SceneObject> object(const std::string& name) {
        return engine.scenes().find(name);
    }
    [[nodiscard]] bool shown(const std::string& name) { return object(name)->activeInHierarchy(); }
    [[nodiscard]] int stored(const std::string& key) { return engine.getInt(key); }
    [[nodiscard]] bool has(const std::string& key) { return engine.hasKey(key); }
    void set(const std::string& key, int value) { engine.store().setInt(key, value); }
    [[nodiscard]] std::string text(const std::string& name) {
        return object(name)->getComponent<engine::Text>()->text;
    }
    [[nodiscard]] std::vector<Write> writesOf(const std::string& key) {
        std::vector<Write> out;
        for (const auto& w : writes)
            if (w.key == key) out.push_back(w);
        return out;
    }
    [[nodiscard]] int countOf(const std::vector<std::string>& list, const std::string& entry) {
        return static_cast<int>(std::count(list.begin(), list.end(), entry));
    }

    engine::Engine engine{std::make_unique<engine::MemoryStore>()};
    adsdk::AdNetwork net{engine.trace(), [this] { return engine.realtimeSinceStartup(); }};
    analytics::AnalyticsService service{engine.trace()};
    std::vector<Write> writes;
    std::vector<std::string> adCalls;  // "show appOpen unit-appopen"
    std::vector<std::string> analyticsEvents;
    bool lastPressOk = false;
    // Error lines of failures that escaped a menu operation to the engine's dispatcher.
    std::atomic<int> menuErrors{0};

private:
    engine::ScopedLogSink sink{[this](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error && text.starts_with("MainMenuHandler.")) ++menuErrors;
    }};
};
