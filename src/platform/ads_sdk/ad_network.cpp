#include "platform/ads_sdk/ad_network.h"

#include <algorithm>

namespace adsdk {
namespace {

// Due times are sums of frame steps; the tolerance keeps "0.2 s at 60 fps" at 12 frames despite rounding.
constexpr double kDueTolerance = 1e-9;

}  // namespace

AdNetwork::AdNetwork(engine::Trace& trace, Clock realTime)
    : trace_(trace), clock_(std::move(realTime)), link_(std::make_shared<AdNetwork* const>(this)) {}

void AdNetwork::setAppState(AppState state) {
    appState_ = state;
    enqueue(0.0, "app state changed", [this, state] { appStateNotifier_.stateChanged.invoke(state); });
}

void AdNetwork::closeTop() {
    if (screen_.empty()) return;
    const auto top = screen_.back();
    screen_.pop_back();
    top->onClosed();
}

void AdNetwork::earnReward() {
    if (!screen_.empty()) screen_.back()->onRewardEarned();
}

std::optional<Format> AdNetwork::onScreen() const {
    if (screen_.empty()) return std::nullopt;
    return screen_.back()->format();
}

std::vector<std::shared_ptr<const BannerView>> AdNetwork::visibleBanners() const {
    std::vector<std::shared_ptr<const BannerView>> out;
    for (const auto& weak : banners_)
        if (auto banner = weak.lock(); banner && banner->visible() && banner->hasAd()) out.push_back(banner);
    return out;
}

void AdNetwork::initialize(Guard guard, InitCompletion completion) {
    // Not an ad, so no format, id or unit; but a call of the game like any other.
    if (trace_.active()) trace_.emit("ad", {{"call", "initialize"}});
    enqueue(0.0, "initialization complete", [guard = std::move(guard), completion = std::move(completion)] {
        if (const auto alive = guard.lock())
            completion(InitializationStatus{true, "Simulated network ready"});
    });
}

std::shared_ptr<BannerView> AdNetwork::createBanner(std::string unit, AdSize size, AdPosition position) {
    auto banner = std::make_shared<BannerView>(AdObject::Key{}, *this, std::move(unit), size, position);
    std::erase_if(banners_, [](const auto& weak) { return weak.expired(); });
    banners_.push_back(banner);
    banner->traceCall("create");
    return banner;
}

std::shared_ptr<InterstitialAd> AdNetwork::createInterstitial(std::string unit) {
    auto ad = std::make_shared<InterstitialAd>(AdObject::Key{}, *this, std::move(unit));
    ad->traceCall("create");
    return ad;
}

std::shared_ptr<RewardedAd> AdNetwork::createRewarded(std::string unit) {
    auto ad = std::make_shared<RewardedAd>(AdObject::Key{}, *this, std::move(unit));
    ad->traceCall("create");
    return ad;
}

void AdNetwork::loadAppOpen(std::string unit, ScreenOrientation orientation, const AdRequest&, Guard guard,
                            AppOpenCompletion completion) {
    auto ad = std::make_shared<AppOpenAd>(AdObject::Key{}, *this, std::move(unit), orientation);
    FullScreenAd& loading = *ad;
    // The game gets the ad only through the completion; until then the queue alone keeps it.
    loading.requestLoad([weakAd = std::weak_ptr<AppOpenAd>(ad), guard = std::move(guard),
                         completion = std::move(completion)](const std::optional<AdError>& error) {
        const auto alive = guard.lock();
        if (!alive) return;
        if (error)
            completion(nullptr, error);
        else
            completion(weakAd.lock(), std::nullopt);
    });
}

void AdNetwork::pump(double realNow) {
    lastPump_ = realNow;
    // What a delivery queues (a show from a loaded handler, say) waits for the next pump, so one pump
    // always ends, even with zero latency.
    const std::uint64_t queuedBefore = nextSeq_;
    for (;;) {
        const auto next = std::find_if(queue_.begin(), queue_.end(), [&](const auto& entry) {
            return entry.first.first <= realNow + kDueTolerance && entry.first.second < queuedBefore;
        });
        if (next == queue_.end()) break;
        const Delivery delivery = std::move(next->second);
        queue_.erase(next);
        if (dispatcher_)
            dispatcher_(delivery.what, delivery.run);
        else
            delivery.run();
    }
}

void AdNetwork::enqueue(double delay, std::string what, std::function<void()> delivery) {
    queue_.emplace(std::make_pair(now() + std::max(0.0, delay), nextSeq_++),
                   Delivery{std::move(what), std::move(delivery)});
}

}  // namespace adsdk
