#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ads_sdk/ad_types.h"
#include "platform/ads_sdk/app_open_ad.h"
#include "platform/ads_sdk/app_state_notifier.h"
#include "platform/ads_sdk/banner_view.h"
#include "platform/ads_sdk/event.h"
#include "platform/ads_sdk/interstitial_ad.h"
#include "platform/ads_sdk/rewarded_ad.h"
#include "platform/engine/trace.h"

namespace adsdk {

/// The simulated ad network of one app run: makes the ad objects, holds the world they live in (fill,
/// latency, presentation), the stack of full-screen ads on screen, and the queue of events it owes the game.
///
/// Every event reaches subscribers only from pump(), in order of due real time, then of queueing; what is
/// queued during a pump waits for the next one. Below, "after the latency" means on the first pump at or
/// after request time + latency; "at once" means due now, so on the next pump. Events without a time:
///
///   banner        load -> after the latency: loaded | failed ("No fill").
///                 show/hide only switch visibility; a new view starts visible.
///   interstitial  load -> after the latency: loaded (isLoaded true) | failed ("No fill").
///                 show -> not ready: presentFailed; presentation failing: presentFailed, the ad stays ready;
///                 else it goes on top of the screen stack at once (isLoaded false) and presented, impression
///                 follow. closeTop() takes it off the stack at once, then closed.
///   rewarded      as the interstitial; earnReward() while it is on top -> reward (once per showing);
///                 closeTop() -> dismissed.
///   app-open      loadAppOpen -> after the latency: loaded, the completion gets the ad | failed, the
///                 completion gets the error. show as the interstitial, with presented, impression, paid;
///                 closeTop() -> dismissed. A shown app-open ad is spent: a second show fails to present.
///   initialize    completion at once. App state: setAppState -> stateChanged at once.
///
/// A destroyed ad delivers nothing more and leaves the screen. Every call the game makes on an ad and every
/// event delivered for one is an `ad` trace line; initialize() is one too, with only its `call` (it is not
/// an ad). App-state events are not calls of the game: no line.
/// Single-threaded: everything runs on the main thread.
class AdNetwork {
public:
    /// Reads real seconds since launch, for the due time of a request.
    using Clock = std::function<double()>;
    /// Runs one delivery (one event to its handlers), named like "interstitial closed"; the engine passes
    /// its failure-catching dispatcher.
    using Dispatcher = std::function<void(std::string_view what, const std::function<void()>& delivery)>;
    /// Receives a loaded app-open ad (and no error) or an error (and no ad).
    using AppOpenCompletion = std::function<void(std::shared_ptr<AppOpenAd>, const std::optional<AdError>&)>;
    /// Receives the outcome of initialize().
    using InitCompletion = std::function<void(const InitializationStatus&)>;

    /// A network tracing to `trace`. Without a clock, requests count from the time of the last pump.
    explicit AdNetwork(engine::Trace& trace, Clock realTime = {});
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // ---- the world of this run (runner commands "ads fill", "ads delay", "ads present", "app") ----

    /// Whether loads find an ad; without fill they fail with "No fill".
    void setFill(bool fill) { fill_ = fill; }
    /// Whether loads find an ad.
    [[nodiscard]] bool fill() const { return fill_; }
    /// Real seconds from a load request to its outcome (default 0.2).
    void setLoadLatency(double seconds) { latency_ = seconds < 0.0 ? 0.0 : seconds; }
    /// Real seconds from a load request to its outcome.
    [[nodiscard]] double loadLatency() const { return latency_; }
    /// Whether showing a ready full-screen ad succeeds.
    void setPresentationOk(bool ok) { presentationOk_ = ok; }
    /// Whether showing a ready full-screen ad succeeds.
    [[nodiscard]] bool presentationOk() const { return presentationOk_; }
    /// The app goes to the background or returns to the front; subscribers hear it at once.
    void setAppState(AppState state);
    /// The app's state as last set.
    [[nodiscard]] AppState appState() const { return appState_; }

    // ---- the person at the screen ----

    /// Closes the full-screen ad on top (nothing when none is on screen).
    void closeTop();
    /// Earns the reward of the ad on top if it is a rewarded ad (nothing otherwise).
    void earnReward();
    /// The format of the full-screen ad on top; while there is one, it takes all input.
    [[nodiscard]] std::optional<Format> onScreen() const;
    /// How many full-screen ads are stacked on screen.
    [[nodiscard]] std::size_t screenDepth() const { return screen_.size(); }
    /// The banners a front-end draws: visible, with an ad, in order of creation.
    [[nodiscard]] std::vector<std::shared_ptr<const BannerView>> visibleBanners() const;
    /// The same banners, one call each, without building a list (a front-end asks every frame).
    template <class F>
    void forEachVisibleBanner(F&& f) const {
        for (const auto& weak : banners_)
            if (auto banner = weak.lock(); banner && banner->visible() && banner->hasAd()) f(*banner);
    }

    // ---- what the game calls ----

    /// Starts the SDK; the completion gets the status at once (while `guard` lives).
    void initialize(Guard guard, InitCompletion completion);
    /// A new banner view, numbered and traced ("create").
    [[nodiscard]] std::shared_ptr<BannerView> createBanner(std::string unit, AdSize size,
                                                           AdPosition position);
    /// A new interstitial, numbered and traced ("create").
    [[nodiscard]] std::shared_ptr<InterstitialAd> createInterstitial(std::string unit);
    /// A new rewarded ad, numbered and traced ("create").
    [[nodiscard]] std::shared_ptr<RewardedAd> createRewarded(std::string unit);
    /// Loads a new app-open ad (numbered, traced "load"); the completion is called once, while `guard` lives.
    void loadAppOpen(std::string unit, ScreenOrientation orientation, const AdRequest& request, Guard guard,
                     AppOpenCompletion completion);
    /// The app-state notifier.
    [[nodiscard]] AppStateNotifier& appStateNotifier() { return appStateNotifier_; }

    // ---- what the engine calls ----

    /// Delivers, on the calling (main) thread, every event due by `realNow` that was queued before this call.
    void pump(double realNow);
    /// Routes each delivery through `dispatcher` (by default deliveries run directly).
    void setDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
    /// Events queued and not yet delivered.
    [[nodiscard]] std::size_t pendingEvents() const { return queue_.size(); }

private:
    friend class AdObject;      // numbering, tracing, queueing
    friend class FullScreenAd;  // the screen stack

    void enqueue(double delay, std::string what, std::function<void()> delivery);
    [[nodiscard]] double now() const { return clock_ ? clock_() : lastPump_; }

    engine::Trace& trace_;
    Clock clock_;
    Dispatcher dispatcher_;
    // Ads hold this weakly: one that outlives the network does nothing instead of dangling.
    std::shared_ptr<AdNetwork* const> link_;

    bool fill_ = true;
    double latency_ = 0.2;
    bool presentationOk_ = true;
    AppState appState_ = AppState::Foreground;

    int nextId_ = 1;
    std::uint64_t nextSeq_ = 0;
    double lastPump_ = 0.0;
    // Keyed by (due time, queue order): that is the delivery order, with no ties.
    struct Delivery {
        std::string what;
        std::function<void()> run;
    };
    std::map<std::pair<double, std::uint64_t>, Delivery> queue_;
    std::vector<std::shared_ptr<FullScreenAd>> screen_;  // back() is on top
    std::vector<std::weak_ptr<BannerView>> banners_;
    AppStateNotifier appStateNotifier_;
};

}  // namespace adsdk
