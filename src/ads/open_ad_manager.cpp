#include "ads/open_ad_manager.h"

#include <optional>
#include <string>

#include "ads/ad_controller.h"
#include "ads/ad_test_ids.h"
#include "ads/sdk_access.h"
#include "game/saved_keys.h"
#include "platform/engine/debug.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"

namespace game {
engine::Ref<OpenAdManager> OpenAdManager::instance;

void OpenAdManager::awake() {
    if (!instance.alive()) instance = std::static_pointer_cast<OpenAdManager>(shared_from_this());
}

void OpenAdManager::start() {
    // The controller must already exist: without it the first step fails and nothing else runs.
    if (Ad_Controller::Instance->enableTestMode) AppOpen_ID = test_ids::appOpen;
    LoadAd1();
    const int32_t startedBefore = engine::Settings::getInt(keys::firstTime);
    LoadAd_Show1();
    if (startedBefore != 0)
        LoadAd_Show1();
    else
        engine::Settings::setInt(keys::firstTime, 1);
    // One subscription per manager: a second would show the ad twice on one return to the foreground.
    auto& stateChanged = sdk::adNetwork().appStateNotifier().stateChanged;
    if (!stateChanged.isSubscribed(weak_from_this()))
        stateChanged.subscribe(weak_from_this(), [this](adsdk::AppState state) { OnAppStateChanged(state); });
}

void OpenAdManager::LoadAd1() {
    load(false);
}

void OpenAdManager::LoadAd_Show1() {
    load(true);
}

void OpenAdManager::load(bool showOnArrival) {
    // Whichever of several loads under way completes last is the ad held.
    sdk::adNetwork().loadAppOpen(
        AppOpen_ID, adsdk::ScreenOrientation::LandscapeLeft, adsdk::AdRequest{}, weak_from_this(),
        [this, showOnArrival](std::shared_ptr<adsdk::AppOpenAd> ad,
                              const std::optional<adsdk::AdError>& error) {
            if (error) {
                if (!showOnArrival)
                    engine::Debug::log("Failed to load the ad. (reason: " + error->message + ")");
                return;
            }
            ad1 = std::move(ad);
            if (!showOnArrival) return;
            if (ad1) ShowAd1IfAvailable();
            engine::Debug::log("App open ad loaded with no errors");
        });
}

void OpenAdManager::ShowAd1IfAvailable() {
    // Two load-and-show requests can complete in one frame, before the first presented event: the one
    // presenting already counts as displayed, or both would go on screen and one close would restore time.
    if (!ad1 || isShowingAd || isPresentingAd) return;
    // One set of handlers per ad: asking twice to show the same ad must not double every event.
    const auto guard = weak_from_this();
    if (!ad1->dismissed.isSubscribed(guard)) {
        ad1->dismissed.subscribe(guard, [this] { HandleAdDidDismissFullScreenContent1(); });
        ad1->failedToPresent.subscribe(
            guard, [this](const adsdk::AdError& error) { HandleAdFailedToPresentFullScreenContent1(error); });
        ad1->presented.subscribe(guard, [this] { HandleAdDidPresentFullScreenContent1(); });
        ad1->impressionRecorded.subscribe(guard, [this] { HandleAdDidRecordImpression(); });
        ad1->paid.subscribe(guard, [this](const adsdk::AdValue& value) { HandlePaidEvent(value); });
    }
    isPresentingAd = true;
    ad1->show();
}

bool OpenAdManager::IsAdAvailable() const {
    return ad1 != nullptr;
}

void OpenAdManager::OnAppStateChanged(adsdk::AppState state) {
    engine::Debug::log("App State is " + std::string(adsdk::appStateName(state)));
    if (state == adsdk::AppState::Foreground && ad1) ShowAd1IfAvailable();
}

void OpenAdManager::HandleAdDidDismissFullScreenContent1() {
    engine::Debug::log("Closed app open ad");
    engine::Time::setTimeScale(1.0f);
    ad1.reset();
    isShowingAd = false;
    LoadAd1();
}

void OpenAdManager::HandleAdFailedToPresentFullScreenContent1(const adsdk::AdError& error) {
    engine::Debug::log("Failed to present the ad (reason: " + error.message + ")");
    isPresentingAd = false;
    ad1.reset();
    LoadAd1();
}

void OpenAdManager::HandleAdDidPresentFullScreenContent1() {
    engine::Debug::log("Displayed app open ad");
    isPresentingAd = false;
    isShowingAd = true;
    // The game stands still behind its ad.
    engine::Time::setTimeScale(0.0f);
}

void OpenAdManager::HandleAdDidRecordImpression() {
    engine::Debug::log("Recorded ad impression");
}

void OpenAdManager::HandlePaidEvent(const adsdk::AdValue& value) {
    // The line has no closing parenthesis; log readers match it as it is.
    engine::Debug::log("Received paid event. (currency: " + value.currencyCode +
                       ", value: " + std::to_string(value.valueMicros));
}

}  // namespace game
