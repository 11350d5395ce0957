#pragma once
#include <optional>

#include "terminal/drive_input.h"
#include "terminal/paint_context.h"

namespace terminal {

/// The level as the player sees it: a top-down view of the road around the bus that follows it, drawn
/// from the frame's world; the HUD beside it (folded to a narrow column on a small terminal); a flash on
/// the road at each hit; and the level's menus and panels over it, the outcome menus with what the attempt
/// earned. The camera and the dashboard change how close the view is; night darkens it and the bus's
/// lights cut through it; rain falls over it.
class LevelView {
public:
    /// Paints the level into the rectangle; the HUD starts `hudTop` rows down (below a banner there).
    void paint(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive, int hudTop = 0);

    /// The camera's name, as the HUD shows it.
    [[nodiscard]] static const char* viewName(view::Camera camera);
    /// How long a hit flashes on the road, in real seconds.
    static constexpr double kHitFlashSeconds = 1.5;

private:
    struct Map {
        int x, y, w, h;
        float sx, sy;      // cells per metre across (x) and along (z); a cell is about twice as tall as wide
        float ax, ay;      // the cell the bus sits on
        glm::vec3 centre;  // the world point under that cell
    };

    void paintMap(PaintContext& ctx, const Map& map);
    void paintBox(PaintContext& ctx, const Map& map, const view::WorldObject& o, char ch, Style style,
                  bool checkered = false);
    void paintObjects(PaintContext& ctx, const Map& map);
    void paintBus(PaintContext& ctx, const Map& map);
    void paintHeadlights(PaintContext& ctx, const Map& map);
    void paintRain(PaintContext& ctx, const Map& map);
    void paintCutScene(PaintContext& ctx, const Map& map);
    void paintHit(PaintContext& ctx, const Map& map);
    void paintDashboard(PaintContext& ctx, const Map& map, const DriveInput& drive);
    struct HudLines;
    void paintHud(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive);
    void paintBusState(PaintContext& ctx, HudLines& hud);
    void paintControls(PaintContext& ctx, HudLines& hud, const DriveInput& drive);
    void paintPanels(PaintContext& ctx, int x, int y, int w, int h);
    void paintLoading(PaintContext& ctx, int x, int y, int w, int h);
};

}  // namespace terminal
