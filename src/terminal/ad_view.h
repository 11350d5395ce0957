#pragma once
#include "terminal/paint_context.h"
#include "platform/ads_sdk/ad_network.h"

namespace app {

/// The ads as a player sees them from the simulated network: the banners shown, each in its corner at its
/// size, and a full-screen ad over everything with the keys that close it or earn its reward.
class AdView {
public:
    /// Keys of the full-screen ad overlay.
    static constexpr int kCloseKey = 'x';
    static constexpr int kRewardKey = 'r';

    /// Paints the banners into the corners of the rectangle.
    static void paintBanners(PaintContext& ctx, const adsdk::AdNetwork& ads, int x, int y, int w, int h);
    /// Rows the banners shown in a corner take, so a view can keep clear of them.
    [[nodiscard]] static int cornerRows(const adsdk::AdNetwork& ads, adsdk::AdPosition corner);
    /// Paints the full-screen ad on top, if one is on screen; leaves its close and reward boxes clickable.
    static void paintFullScreen(PaintContext& ctx, adsdk::AdNetwork& ads, int x, int y, int w, int h);
};

}  // namespace app
