#pragma once
#include <memory>

#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"

namespace app {

/// One run of the game: the engine with the three scenes, the simulated ad network and analytics service
/// plugged into its frame loop. The runner, the terminal front-end, the demo and the monkey all drive one.
class GameApp {
public:
    /// A fresh app run on the given store; call boot() to open the first scene.
    explicit GameApp(std::unique_ptr<engine::SettingsStore> store);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    /// Loads the first scene ("Splash").
    void boot();
    /// One frame of `seconds` real time.
    void tick(double seconds) { engine_.tick(seconds); }

    [[nodiscard]] engine::Engine& engine() { return engine_; }
    [[nodiscard]] adsdk::AdNetwork& ads() { return ads_; }
    [[nodiscard]] analytics::AnalyticsService& analytics() { return analytics_; }

private:
    engine::Engine engine_;
    adsdk::AdNetwork ads_;
    analytics::AnalyticsService analytics_;
};

}  // namespace app
