#pragma once
// The game's analytics logger: checks at its first frame that the analytics service is ready, and offers
// one operation per event the game reports.
#include <string>
#include <string_view>

#include "platform/engine/component.h"

namespace game {

/// Reports level starts, completions and failures (and a few menu events) to the analytics service.
class ANALYTICS : public engine::Component {
public:
    /// The logger; set by every logger when it is created (the last one wins).
    static engine::Ref<ANALYTICS> instance;

    /// Sets instance.
    void awake() override;
    /// Begins the readiness check and logs the launch event "LevelStart" with "level_id" = 1.
    void start() override;

    /// "LevelStart" + the stored level number.
    void levelStartAnalytics();
    /// "LevelComplete" + the stored level number.
    void levelCompleteAnalytics();
    /// "LevelFail" + the stored level number.
    void levelFailAnalytics();
    /// "PlayBtn".
    void PlayBtn_Analytics();
    /// "selectCarBtn".
    void SelectCarbtn_Analytics();
    /// An event named by the argument, unchanged.
    void Mode_Analytics(const std::string& modes);
    /// "MainMenuOpened".
    void MainMenu_Analytics();

private:
    void levelEvent(std::string_view prefix);
    void plainEvent(std::string_view name);
};

}  // namespace game
