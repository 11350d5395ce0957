/*
 * Turns a banner's load outcomes into its loaded and failedToLoad events, and keeps visibility
 * apart from having an ad.
 */
#include "platform/ads_sdk/banner_view.h"

#include <utility>

#include "platform/ads_sdk/ad_network.h"

namespace adsdk {

BannerView::BannerView(Key, AdNetwork& network, std::string unit, AdSize size, AdPosition position)
    : AdObject(network, Format::Banner, std::move(unit)), size_(size), position_(position) {}

void BannerView::load(const AdRequest&) {
    // A failed load leaves the view as it was: an ad it already has stays.
    startLoad(
        [this] {
            // Set before the handlers run, so a handler of loaded that asks hasAd() gets true.
            hasAd_ = true;
            loaded.invoke();
        },
        [this](const AdError& error) { failedToLoad.invoke(error); });
}

void BannerView::show() {
    traceCall("show");
    if (!destroyed()) visible_ = true;
}

void BannerView::hide() {
    traceCall("hide");
    if (!destroyed()) visible_ = false;
}

void BannerView::describe(nlohmann::json& fields) const {
    fields["size"] = traceName(size_);
    fields["position"] = traceName(position_);
}

void BannerView::onDestroyed() {
    // The flags stay as they are; visible() turns false through destroyed() alone.
    loaded.clear();
    failedToLoad.clear();
}

}  // namespace adsdk
