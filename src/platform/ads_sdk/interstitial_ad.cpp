/*
 * Passes the outcome of requestLoad on as loaded or failedToLoad. The base marks the ad ready
 * before it calls back, so a loaded handler can call show() at once.
 */
#include "platform/ads_sdk/interstitial_ad.h"

#include <utility>

namespace adsdk {

InterstitialAd::InterstitialAd(Key, AdNetwork& network, std::string unit)
    : FullScreenAd(network, Format::Interstitial, std::move(unit)) {}

void InterstitialAd::load(const AdRequest&) {
    requestLoad([this](const std::optional<AdError>& error) {
        if (error)
            failedToLoad.invoke(*error);
        else
            loaded.invoke();
    });
}

void InterstitialAd::onClosed() {
    deliverLater(0.0, "closed", [this] { closed.invoke(); });
}

void InterstitialAd::onDestroyed() {
    loaded.clear();
    failedToLoad.clear();
    closed.clear();
    FullScreenAd::onDestroyed();
}

}  // namespace adsdk
