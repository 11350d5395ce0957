#pragma once
#include <string>

#include "platform/ads_sdk/full_screen_ad.h"

namespace adsdk {

/// A full-screen ad shown at launch or on return to the foreground; it comes loaded from
/// AdNetwork::loadAppOpen and can be shown once.
class AppOpenAd : public FullScreenAd {
public:
    AppOpenAd(Key key, AdNetwork& network, std::string unit, ScreenOrientation orientation);

    /// The person closed the shown ad.
    Event<> dismissed;
    /// The impression earned this much.
    Event<const AdValue&> paid;

    /// The orientation the ad was loaded for.
    [[nodiscard]] ScreenOrientation orientation() const { return orientation_; }

    /// What every impression of a simulated app-open ad earns.
    static const AdValue kValue;

protected:
    void onPresented() override;
    void onClosed() override;
    void onDestroyed() override;

private:
    ScreenOrientation orientation_;
};

}  // namespace adsdk
