/*
 * Pays at most one reward per showing: presenting rearms the flag, and the first earned reward
 * sets it and queues the event. Closing queues dismissed behind a reward earned earlier.
 */
#include "platform/ads_sdk/rewarded_ad.h"

#include <utility>

namespace adsdk {

const Reward RewardedAd::kReward{"coins", 10};

RewardedAd::RewardedAd(Key, AdNetwork& network, std::string unit)
    : FullScreenAd(network, Format::Rewarded, std::move(unit)) {}

void RewardedAd::load(const AdRequest&) {
    requestLoad([this](const std::optional<AdError>& error) {
        if (error)
            failedToLoad.invoke(*error);
        else
            loaded.invoke();
    });
}

void RewardedAd::onPresented() {
    // The same object can be loaded and shown again, so the last showing's reward must not block
    // this one's.
    rewardEarned_ = false;
}

void RewardedAd::onRewardEarned() {
    if (rewardEarned_) return;  // one reward per showing
    rewardEarned_ = true;
    deliverLater(0.0, "reward", [this] { earnedReward.invoke(kReward); });
}

void RewardedAd::onClosed() {
    deliverLater(0.0, "dismissed", [this] { dismissed.invoke(); });
}

void RewardedAd::onDestroyed() {
    loaded.clear();
    failedToLoad.clear();
    earnedReward.clear();
    dismissed.clear();
    FullScreenAd::onDestroyed();
}

}  // namespace adsdk
