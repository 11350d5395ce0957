#pragma once
#include "app/play_input.h"
#include "platform/ads_sdk/ad_network.h"
#include "terminal/paint_context.h"

namespace terminal {

/// The ads on screen as the frame has them: the banners, each in its corner at its size, and a full-screen
/// ad over everything with the keys that close it or earn its reward.
class AdView {
public:
    /// Keys of the full-screen ad overlay.
    static constexpr int kCloseKey = 'x';
    static constexpr int kRewardKey = 'r';

    /// Paints the banners into the corners of the rectangle (smaller on a short terminal).
    static void paintBanners(PaintContext& ctx, int x, int y, int w, int h);
    /// Rows the banners shown in a corner take, so a view can keep clear of them.
    [[nodiscard]] static int cornerRows(const view::Frame& frame, view::AdOnScreen::Corner corner, int h);
    /// Paints the full-screen ad on top, if one is on screen; its close and reward boxes act on `ads`.
    static void paintFullScreen(PaintContext& ctx, const app::PlayInput& input, int x, int y, int w, int h);
};

}  // namespace terminal
