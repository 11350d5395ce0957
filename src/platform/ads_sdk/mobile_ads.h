#pragma once
namespace adsdk {

class AdNetwork;

/// Where the game finds the ad network of the current app run, as it would reach a phone SDK's static
/// entry point. The app installs its network at start and removes it at the end. Main thread only.
class MobileAds {
public:
    /// Makes `network` the one the game reaches (nullptr removes it).
    static void install(AdNetwork* network);
    /// The installed network, or nullptr when none is.
    [[nodiscard]] static AdNetwork* network();
};

}  // namespace adsdk
