#include "ads/ad_controller.h"

#include <exception>
#include <optional>
#include <string>

#include "ads/ad_test_ids.h"
#include "ads/sdk_access.h"
#include "platform/engine/application.h"
#include "platform/engine/debug.h"

namespace game {
namespace {

// The start-up wait is in real time, so a frozen game (time scale 0) does not hold back the ads.
constexpr double kStartUpDelay = 1.5;

}  // namespace

engine::Ref<Ad_Controller> Ad_Controller::Instance;

bool Ad_Controller::exists() {
    const Ad_Controller* controller = Instance.getOrNull();
    if (controller == nullptr) return false;
    const engine::SceneObject* object = controller->gameObject().getOrNull();
    return object != nullptr && !object->markedForDestruction();
}

void Ad_Controller::awake() {
    if (Instance.alive() && Instance.get() != this) {
        duplicate_ = true;
        gameObject()->destroy();
        return;
    }
    Instance = std::static_pointer_cast<Ad_Controller>(shared_from_this());
    gameObject()->setDontDestroyOnLoad();
}

void Ad_Controller::start() {
    if (duplicate_) return;
    startSequence(startUp(), "Start");
}

engine::Sequence Ad_Controller::startUp() {
    co_await engine::waitRealtime(kStartUpDelay);
    if (enableTestMode) {
        interstitial_lD = test_ids::interstitial;
        bannerID = test_ids::banner;
        LargeBannerID = test_ids::banner;
        RewardedAdID = test_ids::rewarded;
        appOpnId = test_ids::appOpen;
    }
    SmallBannerRightLoaded = false;
    SmallBannerLeftLoaded = false;
    LargeBannerRightLoaded = false;
    LargeBannerLeftLoaded = false;
    if (IsInternetConnection())
        InitializeAds();
    else
        isAdInitialized = false;
}

// ---- initialisation ----

void Ad_Controller::InitializeAds() {
    // First, so a failure further down still leaves the controller counted as initialised.
    isAdInitialized = true;
    adsdk::AdNetwork& net = sdk::adNetwork();
    net.initialize(weak_from_this(), [](const adsdk::InitializationStatus&) {});
    LoadAd();
    // Every call re-runs the whole start, but one subscription is enough: a second would show the
    // app-open ad twice on a single return to the foreground.
    auto& stateChanged = net.appStateNotifier().stateChanged;
    if (!stateChanged.isSubscribed(weak_from_this()))
        stateChanged.subscribe(weak_from_this(), [this](adsdk::AppState state) { OnAppStateChanged(state); });
    try {
        RequestInterstitial();
        RequestBannerRight();
        RequestBannerLeft();
        RequestLargeBannerRight();
        RequestLargeBannerLeft();
    } catch (const std::exception&) {
        // A failed request ends the requests; the controller stays initialised.
    }
}

bool Ad_Controller::CheckInitialization() {
    if (isAdInitialized) return true;
    isAdInitialized = false;
    InitializeAds();
    return false;
}

bool Ad_Controller::IsInternetConnection() const {
    return engine::Application::internetReachable();
}

adsdk::AdRequest Ad_Controller::CreateAdRequest() {
    return adsdk::AdRequest{};
}

// ---- banners ----

void Ad_Controller::requestBanner(std::shared_ptr<adsdk::BannerView>& slot, const std::string& unit,
                                  adsdk::AdSize size, adsdk::AdPosition position,
                                  void (Ad_Controller::*onLoaded)()) {
    if (slot) {
        slot->destroy();
        slot.reset();
    }
    slot = sdk::adNetwork().createBanner(unit, size, position);
    slot->loaded.subscribe(weak_from_this(), [this, onLoaded] { (this->*onLoaded)(); });
    slot->load(CreateAdRequest());
    // A new view starts visible; it stays hidden until a show operation asks for it.
    slot->hide();
}

void Ad_Controller::RequestBannerRight() {
    requestBanner(smallbannerRightView, bannerID, adsdk::AdSize::Banner320x50, adsdk::AdPosition::TopRight,
                  &Ad_Controller::HandleAdLoadedSmallBannerRight);
}

void Ad_Controller::RequestBannerLeft() {
    requestBanner(smallbannerLeftView, bannerID, adsdk::AdSize::Banner320x50, adsdk::AdPosition::TopLeft,
                  &Ad_Controller::HandleAdLoadedSmallBannerLeft);
}

void Ad_Controller::RequestLargeBannerRight() {
    requestBanner(LargeBannerRightView, LargeBannerID, adsdk::AdSize::MediumRectangle300x250,
                  adsdk::AdPosition::BottomRight, &Ad_Controller::HandleLargeBannerRightLoaded);
}

void Ad_Controller::RequestLargeBannerLeft() {
    requestBanner(LargeBannerLeftView, LargeBannerID, adsdk::AdSize::MediumRectangle300x250,
                  adsdk::AdPosition::BottomLeft, &Ad_Controller::HandleLargeBannerLeftLoaded);
}

void Ad_Controller::showBanner(bool loaded, const std::shared_ptr<adsdk::BannerView>& view) {
    if (!IsInternetConnection()) return;
    if (!CheckInitialization()) return;
    if (!loaded) return;
    if (view) view->show();
}

// The loaded flag comes first, so hiding a banner that never loaded cannot start initialisation.
void Ad_Controller::hideBanner(bool loaded, const std::shared_ptr<adsdk::BannerView>& view) {
    if (!loaded) return;
    if (!CheckInitialization()) return;
    if (view) view->hide();
}

void Ad_Controller::ShowSmallBannerRight() {
    showBanner(SmallBannerRightLoaded, smallbannerRightView);
}
void Ad_Controller::ShowSmallBannerLeft() {
    showBanner(SmallBannerLeftLoaded, smallbannerLeftView);
}
void Ad_Controller::ShowLargeBannerRight() {
    showBanner(LargeBannerRightLoaded, LargeBannerRightView);
}
void Ad_Controller::ShowLargeBannerLeft() {
    showBanner(LargeBannerLeftLoaded, LargeBannerLeftView);
}
void Ad_Controller::HideSmallBannerRight() {
    hideBanner(SmallBannerRightLoaded, smallbannerRightView);
}
void Ad_Controller::HideSmallBannerLeft() {
    hideBanner(SmallBannerLeftLoaded, smallbannerLeftView);
}
void Ad_Controller::HideLargeBannerRight() {
    hideBanner(LargeBannerRightLoaded, LargeBannerRightView);
}
void Ad_Controller::HideLargeBannerLeft() {
    hideBanner(LargeBannerLeftLoaded, LargeBannerLeftView);
}

void Ad_Controller::HandleAdLoadedSmallBannerRight() {
    SmallBannerRightLoaded = true;
}
void Ad_Controller::HandleAdLoadedSmallBannerLeft() {
    SmallBannerLeftLoaded = true;
}
void Ad_Controller::HandleLargeBannerRightLoaded() {
    LargeBannerRightLoaded = true;
}
void Ad_Controller::HandleLargeBannerLeftLoaded() {
    LargeBannerLeftLoaded = true;
}

// ---- interstitial ----

void Ad_Controller::RequestInterstitial() {
    if (interstitialAd) {
        interstitialAd->destroy();
        interstitialAd.reset();
    }
    try {
        interstitialAd = sdk::adNetwork().createInterstitial(interstitial_lD);
        // Closing only reports; whatever follows (the next request) is wired by the layout.
        interstitialAd->closed.subscribe(weak_from_this(), [this] { OnAdClosedEvent.invoke(); });
        interstitialAd->load(CreateAdRequest());
    } catch (const std::exception&) {
        // A request that fails leaves the slot as far as it got; nothing is retried.
    }
}

void Ad_Controller::ShowInterstitial() {
    if (!IsInternetConnection()) return;
    if (!CheckInitialization()) return;
    if (interstitialAd && interstitialAd->isLoaded()) interstitialAd->show();
}

void Ad_Controller::HandleInterstitialClosed() {
    RequestInterstitial();
}

// ---- rewarded ----

void Ad_Controller::showRewardedAd(std::function<void()> callback) {
    try {
        if (!IsInternetConnection()) return;
        if (CheckInitialization() && rewardedAd && rewardedAd->isLoaded()) {
            rewardedAd->show();
            // The callback belongs to the show, not to the reward, which arrives later as an event.
            if (callback) callback();
            engine::Debug::log("Show_RewardedAdLoaded");
        }
        // Every call that got past the reachability test refills the slot, shown or not.
        LoadAndRequestRewardAd();
    } catch (const std::exception& e) {
        engine::Debug::log(e.what());
    }
}

void Ad_Controller::LoadAndRequestRewardAd() {
    // The ad held before is only let go of: if it is on screen, its reward still reaches us.
    rewardedAd = sdk::adNetwork().createRewarded(RewardedAdID);
    rewardedAd->earnedReward.subscribe(
        weak_from_this(), [this](const adsdk::Reward& reward) { HandleUserEarnedReward(reward); });
    rewardedAd->load(CreateAdRequest());
    engine::Debug::log("RewardedAdLoaded");
}

void Ad_Controller::HandleUserEarnedReward(const adsdk::Reward&) {
    try {
        giveReward();
    } catch (const std::exception& e) {
        engine::Debug::log(e.what());
    }
}

void Ad_Controller::giveReward() {
    OnUserEarnedRewardEvent.invoke();
}

// ---- app-open ----

void Ad_Controller::LoadAd() {
    sdk::adNetwork().loadAppOpen(
        appOpnId, adsdk::ScreenOrientation::LandscapeLeft, CreateAdRequest(), weak_from_this(),
        [this](std::shared_ptr<adsdk::AppOpenAd> ad, const std::optional<adsdk::AdError>& error) {
            if (error) {
                engine::Debug::log("Failed to load the ad. (reason: " + error->message + ")");
                return;
            }
            adAppOpen = std::move(ad);
        });
}

void Ad_Controller::ShowAdIfAvailable() {
    if (!adAppOpen || isShowingAd) return;
    // One set of handlers per ad: asking twice to show the same ad must not double every event.
    const auto guard = weak_from_this();
    if (!adAppOpen->dismissed.isSubscribed(guard)) {
        adAppOpen->dismissed.subscribe(guard, [this] { HandleAdDidDismissFullScreenContent(); });
        adAppOpen->failedToPresent.subscribe(
            guard, [this](const adsdk::AdError& error) { HandleAdFailedToPresentFullScreenContent(error); });
        adAppOpen->presented.subscribe(guard, [this] { HandleAdDidPresentFullScreenContent(); });
        adAppOpen->impressionRecorded.subscribe(guard, [this] { HandleAdDidRecordImpression(); });
        adAppOpen->paid.subscribe(guard,
                                  [this](const adsdk::AdValue& value) { HandlePaidAppOpenEvent(value); });
    }
    adAppOpen->show();
}

void Ad_Controller::ShowAppOpenAd() {
    ShowAdIfAvailable();
}

bool Ad_Controller::IsAdAvailable() const {
    return adAppOpen != nullptr;
}

void Ad_Controller::OnAppStateChanged(adsdk::AppState state) {
    if (state == adsdk::AppState::Foreground) ShowAdIfAvailable();
}

void Ad_Controller::HandleAdDidDismissFullScreenContent() {
    engine::Debug::log("Closed app open ad");
    adAppOpen.reset();
    isShowingAd = false;
    LoadAd();
    AppOpenbackGround->setActive(false);
}

void Ad_Controller::HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error) {
    engine::Debug::log("Failed to present the ad (reason: " + error.message + ")");
    adAppOpen.reset();
    LoadAd();
}

void Ad_Controller::HandleAdDidPresentFullScreenContent() {
    engine::Debug::log("Displayed app open ad");
    isShowingAd = true;
    AppOpenbackGround->setActive(true);
}

void Ad_Controller::HandleAdDidRecordImpression() {
    engine::Debug::log("Recorded ad impression");
    AppOpenbackGround->setActive(true);
}

void Ad_Controller::HandlePaidAppOpenEvent(const adsdk::AdValue& value) {
    // The line has no closing parenthesis; log readers match it as it is.
    engine::Debug::log("Received paid event. (currency: " + value.currencyCode +
                       ", value: " + std::to_string(value.valueMicros));
}

}  // namespace game
