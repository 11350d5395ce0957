/*
 * Paints the frame's ads as character boxes: banners stacked in the screen's corners, and one
 * full-screen ad over the whole rectangle. footprint turns an ad's height in points into cells for
 * both cornerRows and paintBanners, so the space a view keeps clear matches what is painted,
 * provided both get the same area height. The full-screen painter also registers clickable boxes
 * that pass presses to the input object.
 */
#include "terminal/ad_view.h"

#include <algorithm>
#include <array>
#include <string>

namespace terminal {
namespace {

// On screen a banner keeps the proportions of its size in points, at about 12 points to a column; a
// terminal of fewer than 30 rows gets the medium rectangle at two thirds.
struct Footprint {
    // Size in character cells, frame included.
    int w, h;
};
// The test uses the rows of the area passed in, not of the terminal. A 250-point ad gets 24 by 6
// in 27 rows and 26 by 10 in 28; one of 50 points or less gets 28 by 3 at any height.
Footprint footprint(const view::AdOnScreen& ad, int areaH) {
    if (ad.heightPt > 50) return areaH < 28 ? Footprint{24, 6} : Footprint{26, 10};
    return {28, 3};
}

}  // namespace

int AdView::cornerRows(const view::Frame& frame, view::AdOnScreen::Corner corner, int h) {
    int rows = 0;
    for (const auto& ad : frame.ads)
        if (!ad.fullScreen && ad.corner == corner) rows += footprint(ad, h).h;
    return rows;
}

void AdView::paintBanners(PaintContext& ctx, int x, int y, int w, int h) {
    using Corner = view::AdOnScreen::Corner;
    // Banners sharing a corner stack away from it, in order of creation.
    std::array<int, 4> used{};
    // used holds the rows already taken in each corner, indexed by the enum value, which must stay
    // within 0 to 3. With y = 0 and h = 30, two small banners at the bottom left start at rows 27
    // and 24; at the top left, at rows 0 and 3.
    for (const auto& ad : ctx.frame.ads) {
        if (ad.fullScreen) continue;
        const auto corner = static_cast<size_t>(ad.corner);
        const Footprint f = footprint(ad, h);
        const bool left = ad.corner == Corner::TopLeft || ad.corner == Corner::BottomLeft;
        const bool top = ad.corner == Corner::TopLeft || ad.corner == Corner::TopRight;
        const int bx = left ? x : x + w - f.w;
        const int by = top ? y + used[corner] : y + h - f.h - used[corner];
        used[corner] += f.h;
        ctx.canvas.box(bx, by, f.w, f.h, Style::Banner);
        // Needed because box clears its inside in the normal style.
        ctx.canvas.fill(bx + 1, by + 1, f.w - 2, f.h - 2, ' ', Style::Banner);
        const bool large = ad.heightPt > 50;
        ctx.canvas.centred(bx + 1, by + f.h / 2, f.w - 2, large ? "AD 300x250" : "AD 320x50", Style::Banner);
        if (large && f.h > 4) {
            ctx.canvas.centred(bx + 1, by + f.h / 2 + 1, f.w - 2, "Your ad could be here", Style::Banner);
            // In a 6-row box the line above already sits on the last row inside the frame, so the
            // id is shown only in the 10-row one.
            if (f.h > 6)
                ctx.canvas.centred(bx + 1, by + f.h / 2 + 2, f.w - 2, "#" + std::to_string(ad.id),
                                   Style::Banner);
        }
    }
}

void AdView::paintFullScreen(PaintContext& ctx, const app::PlayInput& input, int x, int y, int w, int h) {
    const auto* ad = ctx.frame.fullScreenAd();
    if (!ad) return;
    using Format = view::AdOnScreen::Format;
    auto& c = ctx.canvas;
    c.fill(x, y, w, h, ' ', Style::Ad);
    c.box(x + 2, y + 1, w - 4, h - 2, Style::Ad);
    c.fill(x + 3, y + 2, w - 6, h - 4, ' ', Style::Ad);
    std::string kind = ad->format == Format::Interstitial ? "interstitial"
                       : ad->format == Format::Rewarded   ? "rewarded ad"
                                                          : "app-open ad";
    const int mid = y + h / 2;
    c.centred(x, mid - 4, w, "ADVERTISEMENT", Style::Ad);
    c.centred(x, mid - 2, w, "A full-screen " + kind + " from the ad network", Style::Ad);
    if (ad->depth > 1) c.centred(x, mid - 1, w, std::to_string(ad->depth) + " ads on screen", Style::Ad);
    c.centred(x, mid + 1, w, "The game takes no input while it is up.", Style::Ad);

    const std::string close = "[x] Close";
    const int cx = x + w - 4 - static_cast<int>(close.size());
    c.text(cx, y + 2, close, Style::Toast);
    // The clickable box covers exactly the cells of the text. The closure keeps a reference to
    // input, so input must outlive the registered hits.
    ctx.hits.push_back({cx, y + 2, static_cast<int>(close.size()), 1, [&input] { input.closeAd(); }});
    if (ad->format == Format::Rewarded) {
        const std::string reward = "[r] Watch to the end: earn the reward";
        const int rx = x + (w - static_cast<int>(reward.size())) / 2;
        c.text(rx, mid + 3, reward, Style::Toast);
        ctx.hits.push_back(
            {rx, mid + 3, static_cast<int>(reward.size()), 1, [&input] { input.earnReward(); }});
    }
}

}  // namespace terminal
