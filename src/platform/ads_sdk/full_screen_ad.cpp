/*
 * Carries a full-screen ad from its load to its showing and off the screen. A filled load sets
 * ready_; show() spends it, puts the ad on the network's screen stack and queues the events, and
 * destruction takes it off again.
 */
#include "platform/ads_sdk/full_screen_ad.h"

#include <algorithm>
#include <utility>

#include "platform/ads_sdk/ad_network.h"

namespace adsdk {

FullScreenAd::FullScreenAd(AdNetwork& network, Format format, std::string unit)
    : AdObject(network, format, std::move(unit)) {}

void FullScreenAd::show() {
    AdNetwork* net = network();
    if (net == nullptr) return;
    traceCall("show");
    if (destroyed()) return;
    if (!ready_) return failPresentation("The ad is not ready to be shown");
    // A failed presentation leaves the ad ready: a later show may still succeed.
    if (!net->presentationOk()) return failPresentation("The ad failed to present");
    // Until another load is delivered, a second show() ends in presentFailed instead of stacking
    // the ad twice.
    ready_ = false;
    // On screen at once, so input is taken from this frame on, before the presented event arrives.
    net->screen_.push_back(std::static_pointer_cast<FullScreenAd>(shared_from_this()));
    deliverLater(0.0, "presented", [this] { presented.invoke(); });
    deliverLater(0.0, "impression", [this] { impressionRecorded.invoke(); });
    onPresented();
}

void FullScreenAd::requestLoad(std::function<void(const std::optional<AdError>&)> outcome) {
    startLoad(
        [this, outcome] {
            // Set on delivery, before the outcome runs, so a handler told of the load can call
            // show() right away.
            ready_ = true;
            if (outcome) outcome(std::nullopt);
        },
        [outcome](const AdError& error) {
            if (outcome) outcome(error);
        });
}

void FullScreenAd::failPresentation(std::string message) {
    deliverLater(0.0, "presentFailed",
                 [this, error = AdError{std::move(message)}] { failedToPresent.invoke(error); });
}

void FullScreenAd::onDestroyed() {
    presented.clear();
    impressionRecorded.clear();
    failedToPresent.clear();
    // An ad that is not on the stack matches nothing here, so destroying it leaves the others in
    // place.
    if (AdNetwork* net = network())
        std::erase_if(net->screen_, [this](const auto& ad) { return ad.get() == this; });
}

}  // namespace adsdk
