#include "ads/analytics.h"

#include <exception>
#include <string>

#include "ads/sdk_access.h"
#include "game/saved_keys.h"
#include "platform/engine/debug.h"
#include "platform/engine/settings.h"

namespace game {
engine::Ref<ANALYTICS> ANALYTICS::instance;

void ANALYTICS::awake() {
    instance = std::static_pointer_cast<ANALYTICS>(shared_from_this());
}

void ANALYTICS::start() {
    // The completion runs on the service's own thread: it may only write a log line.
    sdk::analyticsService().checkAndFixDependenciesAsync(weak_from_this(), [](analytics::Status status) {
        if (status == analytics::Status::Available)
            engine::Debug::log("Analytics service is ready to use.");
        else
            engine::Debug::logError("Could not resolve all analytics service dependencies: " +
                                    std::string(analytics::statusName(status)));
    });
    // The readiness result gates nothing, so the launch event does not wait for it.
    sdk::analyticsService().logEvent("LevelStart", "level_id", 1);
}

void ANALYTICS::levelEvent(std::string_view prefix) {
    try {
        const std::string name = std::string(prefix);
        engine::Debug::log(name + std::to_string(engine::Settings::getInt(keys::levelNumber)));
        sdk::analyticsService().logEvent(name + std::to_string(engine::Settings::getInt(keys::levelNumber)));
    } catch (const std::exception&) {
        // Reporting never disturbs play: the event of this call is lost, silently.
    }
}

void ANALYTICS::plainEvent(std::string_view name) {
    try {
        sdk::analyticsService().logEvent(name);
    } catch (const std::exception&) {
        // As for the level events: lost, silently.
    }
}

void ANALYTICS::levelStartAnalytics() {
    levelEvent("LevelStart");
}
void ANALYTICS::levelCompleteAnalytics() {
    levelEvent("LevelComplete");
}
void ANALYTICS::levelFailAnalytics() {
    levelEvent("LevelFail");
}
void ANALYTICS::PlayBtn_Analytics() {
    plainEvent("PlayBtn");
}
void ANALYTICS::SelectCarbtn_Analytics() {
    plainEvent("selectCarBtn");
}
void ANALYTICS::Mode_Analytics(const std::string& modes) {
    plainEvent(modes);
}
void ANALYTICS::MainMenu_Analytics() {
    plainEvent("MainMenuOpened");
}

}  // namespace game
