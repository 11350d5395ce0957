#pragma once
#include <string>

#include "platform/ads_sdk/full_screen_ad.h"

namespace adsdk {

/// A full-screen ad shown between screens; created by AdNetwork::createInterstitial.
class InterstitialAd : public FullScreenAd {
public:
    InterstitialAd(Key key, AdNetwork& network, std::string unit);

    /// An ad arrived; isLoaded() is now true.
    Event<> loaded;
    /// The load found no ad.
    Event<const AdError&> failedToLoad;
    /// The person closed the shown ad.
    Event<> closed;

    /// Loads one ad with a fresh request.
    void load(const AdRequest& request);

protected:
    void onClosed() override;
    void onDestroyed() override;
};

}  // namespace adsdk
