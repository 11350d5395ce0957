/*
 * Queues paid behind presented and impression when the ad is shown, and dismissed once it closes;
 * teardown drops both events' handlers before the base class clears its own.
 */
#include "platform/ads_sdk/app_open_ad.h"

#include <utility>

namespace adsdk {

const AdValue AppOpenAd::kValue{"USD", 2500};

AppOpenAd::AppOpenAd(Key, AdNetwork& network, std::string unit, ScreenOrientation orientation)
    : FullScreenAd(network, Format::AppOpen, std::move(unit)), orientation_(orientation) {}

void AppOpenAd::onPresented() {
    deliverLater(0.0, "paid", [this] { paid.invoke(kValue); });
}

void AppOpenAd::onClosed() {
    deliverLater(0.0, "dismissed", [this] { dismissed.invoke(); });
}

void AppOpenAd::onDestroyed() {
    dismissed.clear();
    paid.clear();
    FullScreenAd::onDestroyed();
}

}  // namespace adsdk
