#pragma once
// The menu's own app-open ad manager: it shows a launch ad as soon as one arrives and another on every
// return to the foreground, and freezes game time while its ad is on screen. It knows nothing of the ad
// controller's app-open ad; both show theirs.
#include <memory>
#include <string>

#include "platform/ads_sdk/ad_types.h"
#include "platform/engine/component.h"

namespace adsdk {
class AppOpenAd;
}  // namespace adsdk

namespace game {

/// App-open ads of the menu scene.
class OpenAdManager : public engine::Component {
public:
    /// App-open unit id (set by the layout; the test id when the controller is in test mode).
    std::string AppOpen_ID;
    /// The live manager; set by the first one created while none lives.
    static engine::Ref<OpenAdManager> instance;
    /// The loaded ad, or none.
    std::shared_ptr<adsdk::AppOpenAd> ad1;
    /// True from the ad's presentation until its dismissal.
    bool isShowingAd = false;
    /// True from a show request until the ad is presented or fails to be: it counts as displayed, so a
    /// second ad arriving then is held, not shown on top.
    bool isPresentingAd = false;

    /// Sets instance unless a live manager holds it.
    void awake() override;
    /// Test id, plain load, "firstTime", one or two load-and-shows, the app-state subscription.
    void start() override;

    /// Requests an app-open ad to be held.
    void LoadAd1();
    /// Requests an app-open ad to be shown as soon as it arrives.
    void LoadAd_Show1();
    /// Shows the held ad unless there is none or one is presenting or showing.
    void ShowAd1IfAvailable();
    /// Whether an ad is held.
    [[nodiscard]] bool IsAdAvailable() const;
    /// App-state handler: logs the state; a return to the foreground shows the held ad.
    void OnAppStateChanged(adsdk::AppState state);

    /// Dismissed: time scale back to 1, drops the ad, requests the next one.
    void HandleAdDidDismissFullScreenContent1();
    /// Failed to present: drops the ad and requests the next one.
    void HandleAdFailedToPresentFullScreenContent1(const adsdk::AdError& error);
    /// Presented: marks the ad as showing and freezes game time.
    void HandleAdDidPresentFullScreenContent1();
    /// Impression counted: logs it.
    void HandleAdDidRecordImpression();
    /// Paid: logs the currency and amount.
    void HandlePaidEvent(const adsdk::AdValue& value);

private:
    void load(bool showOnArrival);
};

}  // namespace game
