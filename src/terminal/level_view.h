#pragma once
#include <optional>
#include <string>

#include "terminal/drive_input.h"
#include "terminal/paint_context.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/scene_object.h"
#include "scenes/level_plan.h"

namespace app {

/// The level as the player sees it: a top-down view of the road around the bus that follows it, drawn
/// from the objects of the level in play; the HUD beside it; and the level's menus and panels over it.
/// The camera button and the dashboard change how close the view is; night darkens it and the bus's
/// lights cut through it; rain falls over it.
class LevelView {
public:
    /// How the map is looked at, from the cameras active in the scene.
    enum class View { Driving, Close, Wide, Dashboard, CutScene };

    /// Paints the level into the rectangle; the HUD starts `hudTop` rows down (below a banner there).
    void paint(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive, int hudTop = 0);

    /// The view the scene's cameras give now.
    [[nodiscard]] static View currentView(engine::Engine& engine);
    /// Its name, as the HUD shows it.
    [[nodiscard]] static const char* viewName(View view);

private:
    struct Map {
        int x, y, w, h;
        float sx, sy;      // cells per metre across (x) and along (z); a cell is about twice as tall as wide
        float ax, ay;      // the cell the bus sits on
        glm::vec3 centre;  // the world point under that cell
    };

    void paintMap(PaintContext& ctx, const Map& map, engine::SceneObject* levelRoot, bool night);
    void paintBox(PaintContext& ctx, const Map& map, const engine::SceneObject& o,
                  const engine::BoxCollider& box, char ch, Style style, bool checkered = false);
    void paintObjects(PaintContext& ctx, const Map& map, const engine::SceneObject& o);
    void paintBus(PaintContext& ctx, const Map& map, engine::SceneObject& bus);
    void paintHeadlights(PaintContext& ctx, const Map& map, const engine::SceneObject& bus);
    void paintRain(PaintContext& ctx, const Map& map);
    void paintDashboard(PaintContext& ctx, const Map& map, const DriveInput& drive);
    void paintHud(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive);
    void paintPanels(PaintContext& ctx, int x, int y, int w, int h);
    void paintLoading(PaintContext& ctx, int x, int y, int w, int h);

    [[nodiscard]] const scenes::LevelPlan* plan(int levelNumber);

    std::optional<scenes::LevelPlan> plan_;
    double loadingSince_ = -1.0;  // game time the loading panel came up
};

}  // namespace app
