#include "terminal/ad_view.h"

#include <algorithm>
#include <array>
#include <string>

namespace app {
namespace {

// On screen a banner keeps the proportions of its size in points, at about 12 points to a column.
struct Footprint {
    int w, h;
};
Footprint footprint(adsdk::AdSize size) {
    return size == adsdk::AdSize::MediumRectangle300x250 ? Footprint{26, 10} : Footprint{28, 3};
}

}  // namespace

int AdView::cornerRows(const adsdk::AdNetwork& ads, adsdk::AdPosition corner) {
    int rows = 0;
    for (const auto& banner : ads.visibleBanners())
        if (banner->position() == corner) rows += footprint(banner->size()).h;
    return rows;
}

void AdView::paintBanners(PaintContext& ctx, const adsdk::AdNetwork& ads, int x, int y, int w, int h) {
    // Banners sharing a corner stack away from it, in order of creation.
    std::array<int, 4> used{};
    for (const auto& banner : ads.visibleBanners()) {
        const auto corner = static_cast<size_t>(banner->position());
        const Footprint f = footprint(banner->size());
        const bool left = banner->position() == adsdk::AdPosition::TopLeft ||
                          banner->position() == adsdk::AdPosition::BottomLeft;
        const bool top = banner->position() == adsdk::AdPosition::TopLeft ||
                         banner->position() == adsdk::AdPosition::TopRight;
        const int bx = left ? x : x + w - f.w;
        const int by = top ? y + used[corner] : y + h - f.h - used[corner];
        used[corner] += f.h;
        ctx.canvas.box(bx, by, f.w, f.h, Style::Banner);
        ctx.canvas.fill(bx + 1, by + 1, f.w - 2, f.h - 2, ' ', Style::Banner);
        std::string label = f.h > 4 ? "AD 300x250" : "AD 320x50";
        ctx.canvas.centred(bx + 1, by + f.h / 2, f.w - 2, label, Style::Banner);
        if (f.h > 4) {
            ctx.canvas.centred(bx + 1, by + f.h / 2 + 1, f.w - 2, "Your ad could be here", Style::Banner);
            ctx.canvas.centred(bx + 1, by + f.h / 2 + 2, f.w - 2, "#" + std::to_string(banner->id()),
                               Style::Banner);
        }
    }
}

void AdView::paintFullScreen(PaintContext& ctx, adsdk::AdNetwork& ads, int x, int y, int w, int h) {
    auto format = ads.onScreen();
    if (!format) return;
    auto& c = ctx.canvas;
    c.fill(x, y, w, h, ' ', Style::Ad);
    c.box(x + 2, y + 1, w - 4, h - 2, Style::Ad);
    c.fill(x + 3, y + 2, w - 6, h - 4, ' ', Style::Ad);
    std::string kind = format == adsdk::Format::Interstitial ? "interstitial"
                       : format == adsdk::Format::Rewarded   ? "rewarded ad"
                                                             : "app-open ad";
    const int mid = y + h / 2;
    c.centred(x, mid - 4, w, "ADVERTISEMENT", Style::Ad);
    c.centred(x, mid - 2, w, "A full-screen " + kind + " from the ad network", Style::Ad);
    if (ads.screenDepth() > 1)
        c.centred(x, mid - 1, w, std::to_string(ads.screenDepth()) + " ads on screen", Style::Ad);
    c.centred(x, mid + 1, w, "The game takes no input while it is up.", Style::Ad);

    const std::string close = "[x] Close";
    const int cx = x + w - 4 - static_cast<int>(close.size());
    c.text(cx, y + 2, close, Style::Toast);
    ctx.hits.push_back({cx, y + 2, static_cast<int>(close.size()), 1, [&ads] { ads.closeTop(); }});
    if (format == adsdk::Format::Rewarded) {
        const std::string reward = "[r] Watch to the end: earn the reward";
        const int rx = x + (w - static_cast<int>(reward.size())) / 2;
        c.text(rx, mid + 3, reward, Style::Toast);
        ctx.hits.push_back({rx, mid + 3, static_cast<int>(reward.size()), 1, [&ads] { ads.earnReward(); }});
    }
}

}  // namespace app
