#include "terminal/menu_view.h"

#include "menu/main_menu_handler.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "terminal/panel_painter.h"
#include "runner/scene_query.h"

namespace app {
namespace {

// The splash hands over to the menu this long after it starts.
constexpr double kSplashSeconds = 8.0;
// The menu waits 5.8 s before its level load begins.
constexpr double kLoadWait = 5.8;

constexpr int kShowroomWidth = 46;

int activeTrain(engine::Engine& engine) {
    for (int i = 0; i < 4; ++i)
        if (engine.scenes().findActive("Train[" + std::to_string(i) + "]")) return i;
    return -1;
}

}  // namespace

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
    const std::string& scene = ctx.engine.scenes().activeName();
    if (scene == "Splash") return paintSplash(ctx, x, y, w, h);
    if (scene == "MainMenu") return paintMenu(ctx, x, y, w, h);
    // Any other scene: its UI as it is.
    PanelPainter painter(ctx);
    int row = y;
    ctx.engine.scenes().forEachRoot([&](engine::SceneObject& root) {
        if (root.activeInHierarchy() && row < y + h)
            row += painter.paint(root, x + 2, row, w - 4, y + h - row);
    });
}

void MenuView::paintSplash(PaintContext& ctx, int x, int y, int w, int h) {
    SceneQuery scene(ctx.engine);
    auto& c = ctx.canvas;
    const int bw = std::min(64, w - 4), bh = 16;
    const int bx = x + (w - bw) / 2, by = y + (h - bh) / 2;
    c.box(bx, by, bw, bh, Style::Frame);
    std::string title = scene.text("Title");
    c.centred(bx, by + 2, bw, title.empty() ? "Bus Driver" : title, Style::Title);
    auto art = busArt(1);
    for (size_t i = 0; i < art.size(); ++i)
        c.centred(bx, by + 4 + static_cast<int>(i), bw, art[i], Style::Label);
    std::string progress = scene.text("Progress");
    c.centred(bx, by + 11, bw, progress.empty() ? "Loading..." : progress, Style::Label);
    float fraction = static_cast<float>(std::min(1.0, ctx.engine.time() / kSplashSeconds));
    c.bar(bx + 6, by + 13, bw - 18, fraction);
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(fraction * 100.0f));
    c.text(bx + bw - 11, by + 13, pct, Style::Label);
}

void MenuView::paintShowroom(PaintContext& ctx, int index, int x, int y, int w, int h) {
    auto& c = ctx.canvas;
    auto art = busArt(index);
    int top = y + std::max(0, (h - static_cast<int>(art.size()) - 4) / 2);
    for (size_t i = 0; i < art.size(); ++i) c.centred(x, top + static_cast<int>(i), w, art[i], Style::Title);
    char caption[48];
    std::snprintf(caption, sizeof caption, "Bus %d of 4", index + 1);
    c.centred(x, top + static_cast<int>(art.size()) + 1, w, caption, Style::Dim);
    if (ctx.engine.scenes().findActive("GarageCam"))
        c.centred(x, top + static_cast<int>(art.size()) + 2, w, "(garage camera)", Style::Dim);
}

void MenuView::paintMenu(PaintContext& ctx, int x, int y, int w, int h) {
    auto& scenes = ctx.engine.scenes();
    auto canvasRoot = scenes.findActive("Canvas");
    const int train = activeTrain(ctx.engine);
    const bool showroom = train >= 0 && (scenes.findActive("TrainPanel") || scenes.findActive("MainPanel"));
    int px = x, pw = w;
    if (showroom && w >= kShowroomWidth + 60) {
        paintShowroom(ctx, train, x, y, kShowroomWidth, h);
        px = x + kShowroomWidth;
        pw = w - kShowroomWidth;
    }
    if (!canvasRoot) return;

    // The screens of the menu, stacked in scene order; the reward panel and the loading screen go over them.
    auto skip = [](const engine::SceneObject& o) { return o.name() == "TopBar"; };
    PanelPainter painter(ctx, skip);
    std::vector<const engine::SceneObject*> panels;
    const engine::SceneObject* reward = nullptr;
    const engine::SceneObject* loading = nullptr;
    for (const auto& child : canvasRoot->children()) {
        if (!child->activeInHierarchy() || child->name() == "TopBar") continue;
        if (child->name() == "RewardPanel")
            reward = child.get();
        else if (child->name() == "loadPanel")
            loading = child.get();
        else
            panels.push_back(child.get());
    }
    auto widthOf = [&](const engine::SceneObject& p) {
        return std::min(pw - 2, p.name() == "LevelPanel" ? 76 : 60);
    };
    int total = 0;
    for (const auto* p : panels) total += painter.measure(*p, widthOf(*p) - 4) + 4;
    int row = y + std::max(0, (h - total) / 2);
    for (const auto* p : panels) {
        const int pwid = widthOf(*p);
        const int ph = std::min(painter.measure(*p, pwid - 4) + 4, y + h - row);
        if (ph < 3) break;
        painter.dialog(*p, px, row, pw, ph, pwid);
        row += ph;
    }
    if (reward) {
        const int rw = std::min(56, w - 4);
        const int rh = std::max(5, painter.measure(*reward, rw - 4) + 4);
        const int rx = x + (w - rw) / 2, ry = y + (h - rh) / 2;
        ctx.canvas.box(rx, ry, rw, rh, Style::Good, PanelPainter::title(*reward));
        painter.paint(*reward, rx + 2, ry + 2, rw - 4, rh - 3);
    }
    if (loading) {
        paintLoading(ctx, *loading, x, y, w, h);
    } else {
        loadingSince_ = -1.0;
    }
}

void MenuView::paintLoading(PaintContext& ctx, const engine::SceneObject& panel, int x, int y, int w, int h) {
    // The first half of the bar is the menu's fixed wait before the load begins; the second half is the
    // real load of the level scene, held at 90% until the menu lets it replace the menu.
    if (loadingSince_ < 0.0) loadingSince_ = ctx.engine.time();
    const double elapsed = ctx.engine.time() - loadingSince_;
    double fraction = 0.5 * std::min(1.0, elapsed / kLoadWait);
    auto* menu = game::MainMenuHandler::instance.getOrNull();
    if (auto progress = menu ? menu->loadProgress() : std::nullopt) fraction = 0.5 + 0.5 * *progress;
    auto& c = ctx.canvas;
    const int bw = std::min(64, w - 4), bh = 9;
    const int bx = x + (w - bw) / 2, by = y + (h - bh) / 2;
    c.box(bx, by, bw, bh, Style::Frame, PanelPainter::title(panel));
    PanelPainter(ctx).paint(panel, bx + 2, by + 2, bw - 4, 2);
    c.bar(bx + 2, by + 5, bw - 10, static_cast<float>(fraction));
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(fraction * 100.0));
    c.text(bx + bw - 7, by + 5, pct, Style::Label);
}

}  // namespace app
