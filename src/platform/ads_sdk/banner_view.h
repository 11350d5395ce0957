#pragma once
#include <string>

#include "platform/ads_sdk/ad_object.h"
#include "platform/ads_sdk/event.h"

namespace adsdk {

/// A banner in a corner of the screen; created by AdNetwork::createBanner. Not full-screen: it takes no
/// input. It starts visible, as a new view does; a front-end draws it while it is visible and has an ad.
class BannerView : public AdObject {
public:
    BannerView(Key key, AdNetwork& network, std::string unit, AdSize size, AdPosition position);

    /// The view has an ad.
    Event<> loaded;
    /// The load found no ad.
    Event<const AdError&> failedToLoad;

    /// Loads an ad into the view with a fresh request.
    void load(const AdRequest& request);
    /// Makes the view visible.
    void show();
    /// Makes the view invisible.
    void hide();

    /// Whether the view is set visible (and not destroyed).
    [[nodiscard]] bool visible() const { return visible_ && !destroyed(); }
    /// Whether an ad has loaded into the view.
    [[nodiscard]] bool hasAd() const { return hasAd_; }
    /// Its size.
    [[nodiscard]] AdSize size() const { return size_; }
    /// Its corner.
    [[nodiscard]] AdPosition position() const { return position_; }

protected:
    void describe(nlohmann::json& fields) const override;
    void onDestroyed() override;

private:
    AdSize size_;
    AdPosition position_;
    bool visible_ = true;
    bool hasAd_ = false;
};

}  // namespace adsdk
