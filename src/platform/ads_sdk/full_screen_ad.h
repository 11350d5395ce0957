#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/ads_sdk/ad_object.h"
#include "platform/ads_sdk/event.h"

namespace adsdk {

/// An ad that covers the screen when shown (interstitial, rewarded, app-open): ready after a load, spent by
/// a show, on the network's screen stack until the person closes it.
class FullScreenAd : public AdObject {
public:
    /// The ad is on screen.
    Event<> presented;
    /// The impression was counted.
    Event<> impressionRecorded;
    /// The ad could not be shown (not ready, or the presentation failed).
    Event<const AdError&> failedToPresent;

    /// True only while a loaded ad is ready to be shown; false again once it was shown.
    [[nodiscard]] bool isLoaded() const { return ready_ && !destroyed(); }
    /// Starts showing the ready ad and returns at once; the outcome arrives as events.
    void show();

protected:
    FullScreenAd(AdNetwork& network, Format format, std::string unit);

    /// Traces the load and queues its outcome after the network's latency: ready, or "No fill".
    void requestLoad(std::function<void(const std::optional<AdError>&)> outcome);
    /// Queues the format's events after presented and impression (app-open: paid).
    virtual void onPresented() {}
    /// Queues the format's close event (closed or dismissed); the ad has already left the screen.
    virtual void onClosed() = 0;
    /// The person earned the reward while this ad was on top; only rewarded ads pay.
    virtual void onRewardEarned() {}
    void onDestroyed() override;

private:
    friend class AdNetwork;  // the person at the screen closes ads and earns rewards through the network

    void failPresentation(std::string message);

    bool ready_ = false;
};

}  // namespace adsdk
