/*
 * Keeps one process-wide pointer without owning it: null at first, replaced by each install.
 */
#include "platform/ads_sdk/mobile_ads.h"

namespace adsdk {
namespace {

AdNetwork* installed = nullptr;

}  // namespace

void MobileAds::install(AdNetwork* network) {
    installed = network;
}

AdNetwork* MobileAds::network() {
    return installed;
}

}  // namespace adsdk
