#include "terminal/menu_view.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "game/game_name.h"
#include "terminal/panel_painter.h"

namespace terminal {
namespace {

constexpr int kShowroomWidth = 46;
// A purchase is confirmed in the garage for this long.
constexpr double kBoughtSeconds = 4.0;

// The first text with this name wins. With no match the result is empty, which the splash takes as
// the cue for its own wording. The view is for use while the frame lives.
std::string_view textOf(const view::Frame& f, std::string_view name) {
    for (const auto& t : f.texts)
        if (t.name == name) return t.text;
    return {};
}

// What the garage says about the bus on show: in use, owned, or its price, and a purchase just made.
std::vector<PanelPainter::Line> garageLines(const view::Frame& f) {
    std::vector<PanelPainter::Line> lines;
    const auto& g = f.garage;
    // A negative onShow means there is no bus on show, so the panel gets no extra lines.
    if (g.onShow < 0) return lines;
    char line[96];
    if (g.owned && g.onShow == g.inUse)
        std::snprintf(line, sizeof line, "Bus %d of 4 - IN USE (the bus you drive)", g.onShow + 1);
    else if (g.owned)
        std::snprintf(line, sizeof line, "Bus %d of 4 - owned", g.onShow + 1);
    else
        std::snprintf(line, sizeof line, "Bus %d of 4 - for sale", g.onShow + 1);
    lines.push_back({line, g.owned && g.onShow == g.inUse ? Style::Good : Style::Title});
    // The notice belongs to the bus just bought: showing another bus hides it, and coming back
    // within the four seconds shows it again. A negative boughtAt never shows it.
    if (g.lastBought == g.onShow && g.boughtAt >= 0.0 && f.realTime - g.boughtAt < kBoughtSeconds) {
        // The buffer can be reused because the line already pushed holds its own string.
        std::snprintf(line, sizeof line, "Bought for %d coins. Coins left: %d", g.lastBoughtFor, f.coins);
        lines.push_back({line, Style::Good});
    }
    return lines;
}

// What a panel says first in the terminal: the garage's bus, and plain words where a choice changes less
// than it seems (a terminal has one look; each level's weather is its own).
std::vector<PanelPainter::Line> panelLines(const view::Frame& f, std::string_view panel) {
    if (panel == "TrainPanel") return garageLines(f);
    if (panel == "GraphicsSelectionPanel")
        return {{"A terminal has one look: nothing to choose here.", Style::Label}};
    if (panel == "ModeWeatherPanel")
        return {{"Each level keeps its own weather: this changes none.", Style::Label},
                {"The levels list it: * night, ~ night and rain.", Style::Dim}};
    if (panel == "LevelPanel") return {{"* night   ~ night and rain", Style::Dim}};
    return {};
}

}  // namespace

// Every row comes out glass.size() + 9 characters wide, which keeps the picture aligned when
// callers centre its rows one by one. Bus 0 has 4 windows of 5 characters, so glass is 20 and each
// row is 29: the roof is 2 + 27, a deck 2 + 20 + 2 + 5. An index outside 0 to 3 takes the nearest
// bus's window count.
std::vector<std::string> MenuView::busArt(int index) {
    // Longer buses have more windows; the last one of the garage has two decks.
    constexpr std::array<int, 4> kWindows{4, 5, 7, 5};
    const int windows = kWindows[static_cast<size_t>(std::clamp(index, 0, 3))];
    const int decks = index == 3 ? 2 : 1;
    std::string glass;
    for (int i = 0; i < windows; ++i) glass += " [__]";
    const std::string body(glass.size(), ' ');
    std::vector<std::string> art;
    art.push_back("  " + std::string(glass.size() + 7, '_'));
    for (int d = 0; d < decks; ++d)
        art.push_back(" |" + glass + " |" + (d + 1 == decks ? " [] \\" : "    |"));
    art.push_back(" |" + body + " | [] |");
    art.push_back(" |" + std::string(glass.size(), '_') + "_|____|");
    std::string wheels(glass.size() + 9, ' ');
    wheels.replace(4, 3, "(O)");
    wheels.replace(wheels.size() - 6, 3, "(O)");
    art.push_back(wheels);
    return art;
}

void MenuView::paint(PaintContext& ctx, int x, int y, int w, int h) {
    const auto& f = ctx.frame;
    if (f.screen == view::Screen::Splash) return paintSplash(ctx, x, y, w, h);
    if (f.screen == view::Screen::Menu) return paintMenu(ctx, x, y, w, h);
    // Any other scene: its UI as it is.
    PanelPainter painter(ctx);
    // Only panels without a parent are started here, because the painter brings in the nested ones
    // itself. Each panel begins where the previous one ended and gets the rows that are left.
    int row = y;
    for (size_t p = 0; p < f.panels.size() && row < y + h; ++p)
        if (f.panels[p].parent < 0) row += painter.paint(static_cast<int>(p), x + 2, row, w - 4, y + h - row);
}

void MenuView::paintSplash(PaintContext& ctx, int x, int y, int w, int h) {
    const auto& f = ctx.frame;
    auto& c = ctx.canvas;
    const int bw = std::min(64, w - 4), bh = std::min(16, h);
    const int bx = x + (w - bw) / 2, by = y + (h - bh) / 2;
    const int gap = bh < 16 ? 0 : 1;  // a short terminal closes up the rows
    c.box(bx, by, bw, bh, Style::Frame);
    auto title = textOf(f, "Title");
    c.centred(bx, by + 1 + gap, bw, title.empty() ? std::string_view(game::kGameName) : title, Style::Title);
    auto art = busArt(1);
    for (size_t i = 0; i < art.size(); ++i)
        c.centred(bx, by + 2 + 2 * gap + static_cast<int>(i), bw, art[i], Style::Label);
    const int below = by + 2 + 2 * gap + static_cast<int>(art.size()) + gap;
    auto progress = textOf(f, "Progress");
    c.centred(bx, below, bw, progress.empty() ? "Loading..." : progress, Style::Label);
    c.bar(bx + 6, below + 1 + gap, bw - 18, f.loading.progress);
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(f.loading.progress * 100.0f));
    c.text(bx + bw - 11, below + 1 + gap, pct, Style::Label);
}

void MenuView::paintShowroom(PaintContext& ctx, int x, int y, int w, int h) {
    const auto& g = ctx.frame.garage;
    auto& c = ctx.canvas;
    auto art = busArt(g.onShow);
    // The 4 leaves room for the blank row and caption under the art. Art of 5 rows in 30 starts at
    // row 10; when there is too little height it starts at the top.
    int top = y + std::max(0, (h - static_cast<int>(art.size()) - 4) / 2);
    for (size_t i = 0; i < art.size(); ++i) c.centred(x, top + static_cast<int>(i), w, art[i], Style::Title);
    char caption[48];
    std::snprintf(caption, sizeof caption, "Bus %d of 4%s", g.onShow + 1,
                  g.owned && g.onShow == g.inUse ? " - in use" : "");
    c.centred(x, top + static_cast<int>(art.size()) + 1, w, caption,
              g.owned && g.onShow == g.inUse ? Style::Good : Style::Dim);
}

void MenuView::paintMenu(PaintContext& ctx, int x, int y, int w, int h) {
    const auto& f = ctx.frame;
    int px = x, pw = w;
    // The picture of the bus folds away on a narrow terminal; the garage says which bus it is anyway.
    if (f.garage.onShow >= 0 && w >= kShowroomWidth + 60) {
        paintShowroom(ctx, x, y, kShowroomWidth, h);
        px = x + kShowroomWidth;
        pw = w - kShowroomWidth;
    }

    // The screens of the menu, stacked in scene order; the reward panel and the loading screen go over them.
    // The graphics panel's quality labels and its Apply mean nothing in a terminal: its note says so instead.
    auto skip = [](std::string_view name) {
        return name == "TopBar" || name == "Low" || name == "Medium" || name == "High" ||
               name == "OpenGraphicsPanel";
    };
    PanelPainter painter(ctx, skip);
    std::vector<int> panels;
    int reward = -1, loading = -1;
    for (size_t i = 0; i < f.panels.size(); ++i) {
        const auto& p = f.panels[i];
        if (p.parent >= 0 || p.name == "TopBar") continue;
        if (p.name == "RewardPanel")
            reward = static_cast<int>(i);
        else if (p.name == "loadPanel")
            loading = static_cast<int>(i);
        else
            panels.push_back(static_cast<int>(i));
    }
    auto widthOf = [&](int p) {
        return std::min(pw - 2, f.panels[static_cast<size_t>(p)].name == "LevelPanel" ? 76 : 60);
    };
    auto extraOf = [&](int p) { return panelLines(f, f.panels[static_cast<size_t>(p)].name); };
    // On a short terminal the dialogs lose their blank rows.
    int total = 0;
    for (int p : panels) total += painter.measure(p, widthOf(p) - 4, extraOf(p)) + 4;
    int row = y + std::max(0, (h - total) / 2);
    for (int p : panels) {
        const int pwid = widthOf(p);
        const auto extra = extraOf(p);
        const int ph = std::min(painter.measure(p, pwid - 4, extra) + 4, y + h - row);
        if (ph < 3) break;
        painter.dialog(p, px, row, pw, ph, pwid, Style::Frame, extra);
        row += ph;
    }
    if (reward >= 0) {
        const int rw = std::min(56, w - 4);
        const int rh = std::max(5, painter.measure(reward, rw - 4) + 4);
        const int rx = x + (w - rw) / 2, ry = y + (h - rh) / 2;
        ctx.canvas.box(rx, ry, rw, rh, Style::Good, f.panels[static_cast<size_t>(reward)].title);
        painter.paint(reward, rx + 2, ry + 2, rw - 4, rh - 3);
    }
    if (loading >= 0) paintLoading(ctx, loading, x, y, w, h);
}

void MenuView::paintLoading(PaintContext& ctx, int panel, int x, int y, int w, int h) {
    const auto& f = ctx.frame;
    auto& c = ctx.canvas;
    const int bw = std::min(64, w - 4), bh = 9;
    const int bx = x + (w - bw) / 2, by = y + (h - bh) / 2;
    c.box(bx, by, bw, bh, Style::Frame, f.panels[static_cast<size_t>(panel)].title);
    // Two rows are all the panel gets here, which keeps its text clear of the bar on row 5 of the
    // box.
    PanelPainter(ctx).paint(panel, bx + 2, by + 2, bw - 4, 2);
    c.bar(bx + 2, by + 5, bw - 10, f.loading.progress);
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(f.loading.progress * 100.0f));
    c.text(bx + bw - 7, by + 5, pct, Style::Label);
}

}  // namespace terminal
