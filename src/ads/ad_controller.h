#pragma once
// The game's one ad manager: it lives for the whole run, initialises the ad network, keeps one ad per
// slot (four banners, the interstitial, the rewarded ad, the app-open ad) and offers the show and hide
// operations the menu and the level flow call at fixed moments.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads_sdk/ad_types.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/sequence.h"

namespace adsdk {
class AppOpenAd;
class BannerView;
class InterstitialAd;
class RewardedAd;
}  // namespace adsdk

namespace game {

/// The long-lived ad controller on the splash's ads-manager object.
class Ad_Controller : public engine::Component {
public:
    /// The live controller; set by the first one created.
    static engine::Ref<Ad_Controller> Instance;
    /// Whether the ad manager exists: Instance is set and its object is alive.
    [[nodiscard]] static bool exists();

    /// Interstitial unit id (set by the layout).
    std::string interstitial_lD;
    /// Unit id of both small banners (set by the layout).
    std::string bannerID;
    /// Unit id of both large banners (set by the layout).
    std::string LargeBannerID;
    /// Rewarded unit id (set by the layout).
    std::string RewardedAdID;
    /// App-open unit id (set by the layout).
    std::string appOpnId;
    /// When true, the start-up sequence swaps the five ids for the network's test ids.
    bool enableTestMode = false;
    /// The current interstitial, or none.
    std::shared_ptr<adsdk::InterstitialAd> interstitialAd;
    /// Small banner, top right.
    std::shared_ptr<adsdk::BannerView> smallbannerRightView;
    /// Small banner, top left.
    std::shared_ptr<adsdk::BannerView> smallbannerLeftView;
    /// Large banner, bottom right.
    std::shared_ptr<adsdk::BannerView> LargeBannerRightView;
    /// Large banner, bottom left.
    std::shared_ptr<adsdk::BannerView> LargeBannerLeftView;
    /// The most recently requested rewarded ad, or none.
    std::shared_ptr<adsdk::RewardedAd> rewardedAd;
    // Each flag is set when its view reports an ad and cleared only by the start-up sequence.
    bool SmallBannerRightLoaded = false;  ///< small right banner has an ad
    bool SmallBannerLeftLoaded = false;   ///< small left banner has an ad
    bool LargeBannerRightLoaded = false;  ///< large right banner has an ad
    bool LargeBannerLeftLoaded = false;   ///< large left banner has an ad
    /// True once InitializeAds has begun; false before and after a start-up that found no network.
    bool isAdInitialized = false;
    /// Fired when the interstitial is closed (the layout wires what follows).
    engine::SceneEvent OnAdClosedEvent;
    /// Fired once for each reward the network reports.
    engine::SceneEvent OnUserEarnedRewardEvent;
    /// Background shown while the controller's app-open ad is on screen.
    engine::Ref<engine::SceneObject> AppOpenbackGround;
    /// True from the app-open ad's presentation until its dismissal.
    bool isShowingAd = false;
    /// The loaded app-open ad, or none.
    std::shared_ptr<adsdk::AppOpenAd> adAppOpen;

    /// Keeps the first controller (marked to survive loads); a later one removes its object.
    void awake() override;
    /// Starts the start-up sequence.
    void start() override;

    /// The initialisation guard: true when initialised, else starts initialisation and returns false.
    bool CheckInitialization();
    /// Whether the engine reports the internet as reachable.
    [[nodiscard]] bool IsInternetConnection() const;

    // Shows test reachability, then initialisation, then the loaded flag; hides test the loaded flag,
    // then initialisation, and work offline too.
    void ShowSmallBannerRight();            ///< shows the small right banner
    void ShowSmallBannerLeft();             ///< shows the small left banner
    void ShowLargeBannerRight();            ///< shows the large right banner
    void ShowLargeBannerLeft();             ///< shows the large left banner
    void HideSmallBannerRight();            ///< hides the small right banner
    void HideSmallBannerLeft();             ///< hides the small left banner
    void HideLargeBannerRight();            ///< hides the large right banner
    void HideLargeBannerLeft();             ///< hides the large left banner
    void HandleAdLoadedSmallBannerRight();  ///< loaded handler: sets SmallBannerRightLoaded
    void HandleAdLoadedSmallBannerLeft();   ///< loaded handler: sets SmallBannerLeftLoaded
    void HandleLargeBannerRightLoaded();    ///< loaded handler: sets LargeBannerRightLoaded
    void HandleLargeBannerLeftLoaded();     ///< loaded handler: sets LargeBannerLeftLoaded

    /// Replaces the interstitial with a fresh one and loads it; failures are dropped.
    void RequestInterstitial();
    /// Shows the interstitial if it is loaded (after the reachability and initialisation guards).
    void ShowInterstitial();
    /// Requests the next interstitial; meant as a listener of OnAdClosedEvent.
    void HandleInterstitialClosed();

    /// Shows the rewarded ad if loaded, runs `callback` right after the show, and requests a fresh one.
    void showRewardedAd(std::function<void()> callback);
    /// Earned-reward handler: fires OnUserEarnedRewardEvent.
    void HandleUserEarnedReward(const adsdk::Reward& reward);

    /// Requests an app-open ad for appOpnId.
    void LoadAd();
    /// Shows the held app-open ad unless there is none or one is showing.
    void ShowAdIfAvailable();
    /// The same as ShowAdIfAvailable.
    void ShowAppOpenAd();
    /// Whether an app-open ad is held.
    [[nodiscard]] bool IsAdAvailable() const;
    /// App-state handler: a return to the foreground shows the held app-open ad.
    void OnAppStateChanged(adsdk::AppState state);
    /// Dismissed: drops the ad, requests the next one, hides the background.
    void HandleAdDidDismissFullScreenContent();
    /// Failed to present: drops the ad and requests the next one.
    void HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error);
    /// Presented: marks the ad as showing and shows the background.
    void HandleAdDidPresentFullScreenContent();
    /// Impression counted: shows the background.
    void HandleAdDidRecordImpression();
    /// Paid: logs the currency and amount.
    void HandlePaidAppOpenEvent(const adsdk::AdValue& value);

private:
    engine::Sequence startUp();
    void InitializeAds();
    [[nodiscard]] static adsdk::AdRequest CreateAdRequest();
    void RequestBannerRight();
    void RequestBannerLeft();
    void RequestLargeBannerRight();
    void RequestLargeBannerLeft();
    void requestBanner(std::shared_ptr<adsdk::BannerView>& slot, const std::string& unit, adsdk::AdSize size,
                       adsdk::AdPosition position, void (Ad_Controller::*onLoaded)());
    void showBanner(bool loaded, const std::shared_ptr<adsdk::BannerView>& view);
    void hideBanner(bool loaded, const std::shared_ptr<adsdk::BannerView>& view);
    void LoadAndRequestRewardAd();
    void giveReward();

    // A duplicate removed in awake must not run its start-up sequence in the frame before it goes.
    bool duplicate_ = false;
};

}  // namespace game
