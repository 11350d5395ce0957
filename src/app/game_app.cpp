/*
 * Assembles one run of the game: the ad network and analytics service write to the engine's trace,
 * are installed as the process-wide ones and get pumped by the engine's loop. Scenes are
 * registered last, and nothing is loaded until boot().
 */
#include "app/game_app.h"

#include "menu/main_menu_handler.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/analytics_sdk/analytics.h"
#include "platform/vehicle/mobile_control_type.h"
#include "scenes/all_scenes.h"

namespace app {

GameApp::GameApp(std::unique_ptr<engine::SettingsStore> store)
    : engine_(std::move(store)),
      ads_(engine_.trace(), [this] { return engine_.realtimeSinceStartup(); }),
      analytics_(engine_.trace()) {
    // Process-wide state starts afresh with each run, as it would in a new process.
    game::MainMenuHandler::isAppOpen = true;
    vehicle::setMobileControlType(vehicle::MobileControlType::TouchButtons);

    adsdk::MobileAds::install(&ads_);
    analytics::Analytics::install(&analytics_);
    // Ad deliveries go through the engine's dispatcher one by one, while analytics below is
    // dispatched as a whole pump.
    ads_.setDispatcher([this](std::string_view what, const std::function<void()>& delivery) {
        engine_.dispatcher().run("AdNetwork", what, delivery);
    });
    engine_.addServicePump([this] { ads_.pump(engine_.realtimeSinceStartup()); });
    engine_.addServicePump([this] { engine_.dispatcher().run("AnalyticsService", "pump", [this] { analytics_.pump(); }); });
    // A full-screen ad takes all input, as on a phone.
    engine_.input().setBlocker([this] { return ads_.onScreen().has_value(); });
    scenes::registerAll(engine_);
}

GameApp::~GameApp() {
    // The installed pointers refer to members about to be destroyed. They are cleared whoever set
    // them, so two runs must not overlap.
    adsdk::MobileAds::install(nullptr);
    analytics::Analytics::install(nullptr);
}

void GameApp::boot() { engine_.scenes().loadImmediately("Splash"); }

}  // namespace app
