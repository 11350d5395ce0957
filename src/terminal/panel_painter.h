#pragma once
#include <functional>
#include <string>
#include <vector>

#include "terminal/paint_context.h"
#include "platform/engine/button.h"
#include "platform/engine/scene_object.h"

namespace app {

/// Paints a piece of the scene's UI as it is: walks the active objects of a subtree in scene order and
/// shows its labels as lines, its buttons as "[key] caption" chips that flow along a row, its numbered
/// buttons (the levels) as a grid with their locks, and its choice highlights as a hint.
class PanelPainter {
public:
    /// Objects the caller paints itself and the walk should leave out.
    using Skip = std::function<bool(const engine::SceneObject&)>;

    explicit PanelPainter(PaintContext& ctx, Skip skip = {}) : ctx_(ctx), skip_(std::move(skip)) {}

    /// Rows the subtree needs at this width.
    [[nodiscard]] int measure(const engine::SceneObject& root, int width);
    /// Paints the subtree into the rectangle; returns the rows used.
    int paint(const engine::SceneObject& root, int x, int y, int w, int h);
    /// Paints the subtree as a framed dialog of the given width, centred in the area.
    void dialog(const engine::SceneObject& root, int areaX, int areaY, int areaW, int areaH, int width,
                Style frame = Style::Frame);
    /// One button chip at (x, y), clickable; returns its width.
    int chip(const engine::Button& button, int x, int y);
    /// The width of a button's chip.
    [[nodiscard]] int chipWidth(const engine::Button& button) const;

    /// What a button says: its own label, else a name for its operation.
    [[nodiscard]] static std::string caption(const engine::Button& button);
    /// A panel's heading: its "Title" label, else a name for the panel.
    [[nodiscard]] static std::string title(const engine::SceneObject& panel);

private:
    struct Item {
        enum class Kind { Line, Chip, Grid } kind = Kind::Line;
        std::string text;
        Style style = Style::Label;
        const engine::Button* button = nullptr;
        std::vector<const engine::Button*> grid;

        static Item line(std::string text, Style style) {
            Item i;
            i.text = std::move(text);
            i.style = style;
            return i;
        }
        static Item chip(const engine::Button* b) {
            Item i;
            i.kind = Kind::Chip;
            i.button = b;
            return i;
        }
        static Item gridOf() {
            Item i;
            i.kind = Kind::Grid;
            return i;
        }
    };
    [[nodiscard]] std::vector<Item> collect(const engine::SceneObject& root) const;
    void visit(const engine::SceneObject& o, const engine::SceneObject& root, std::vector<Item>& items,
               bool warning) const;
    int layout(const std::vector<Item>& items, int x, int y, int w, int h, bool draw);
    int gridCell(const engine::Button& button, int x, int y, bool draw);

    PaintContext& ctx_;
    Skip skip_;
};

}  // namespace app
