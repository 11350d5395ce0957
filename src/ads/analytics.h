#pragma once
// Public surface of the analytics logger; the ads work completes it.
#include <string>

#include "platform/engine/component.h"

namespace game {

class ANALYTICS : public engine::Component {
public:
    /// The logger; set by every logger when it is created (the last one wins).
    static engine::Ref<ANALYTICS> instance;

    void levelStartAnalytics();
    void levelCompleteAnalytics();
    void levelFailAnalytics();
    void PlayBtn_Analytics();
    void SelectCarbtn_Analytics();
    void Mode_Analytics(const std::string& modes);
    void MainMenu_Analytics();
};

}  // namespace game
