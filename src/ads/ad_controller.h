#pragma once
// Public surface of the ad manager, as the menu and the level flow call it. The ads work completes
// this class (fields, private operations, SDK wiring); these public operations are fixed.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/scene_event.h"

namespace game {

class Ad_Controller : public engine::Component {
public:
    /// The live controller; set by the first one created.
    static engine::Ref<Ad_Controller> Instance;
    /// Whether the ad manager exists: Instance is set and its object is alive.
    [[nodiscard]] static bool exists();

    std::string interstitial_lD;
    std::string bannerID;
    std::string LargeBannerID;
    std::string RewardedAdID;
    std::string appOpnId;
    bool enableTestMode = false;
    engine::SceneEvent OnAdClosedEvent;
    engine::SceneEvent OnUserEarnedRewardEvent;
    engine::Ref<engine::SceneObject> AppOpenbackGround;

    void ShowSmallBannerRight();
    void ShowSmallBannerLeft();
    void ShowLargeBannerRight();
    void ShowLargeBannerLeft();
    void HideSmallBannerRight();
    void HideSmallBannerLeft();
    void HideLargeBannerRight();
    void HideLargeBannerLeft();
    void RequestInterstitial();
    void ShowInterstitial();
    void ShowAdIfAvailable();
    void showRewardedAd(std::function<void()> callback);
};

}  // namespace game
