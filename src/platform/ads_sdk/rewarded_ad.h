#pragma once
#include <string>

#include "platform/ads_sdk/full_screen_ad.h"

namespace adsdk {

/// A full-screen ad the person chooses to watch for a reward; created by AdNetwork::createRewarded.
class RewardedAd : public FullScreenAd {
public:
    RewardedAd(Key key, AdNetwork& network, std::string unit);

    /// An ad arrived; isLoaded() is now true.
    Event<> loaded;
    /// The load found no ad.
    Event<const AdError&> failedToLoad;
    /// The person earned the reward of this ad while it was on screen (at most once per showing).
    Event<const Reward&> earnedReward;
    /// The person closed the shown ad.
    Event<> dismissed;

    /// Loads one ad with a fresh request.
    void load(const AdRequest& request);

    /// What every showing of a simulated rewarded ad pays.
    static const Reward kReward;

protected:
    void onPresented() override;
    void onClosed() override;
    void onRewardEarned() override;
    void onDestroyed() override;

private:
    bool rewardEarned_ = false;
};

}  // namespace adsdk
