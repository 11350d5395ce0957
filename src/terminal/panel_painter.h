#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/paint_context.h"
#include "view/frame.h"

namespace terminal {

/// Paints a panel of the frame as the scene orders it: its labels as lines, its buttons as "[key] caption"
/// chips that flow along a row, its numbered buttons (the levels) as a grid with their locks, and its choice
/// highlights as a hint. Panels inside it are painted with it unless skipped.
class PanelPainter {
public:
    /// Panels and items (by object name) the caller paints itself and the painter should leave out.
    using Skip = std::function<bool(std::string_view name)>;
    /// A line the caller adds at the top of a panel (what was earned, the bus in use).
    struct Line {
        std::string text;
        Style style = Style::Label;
    };

    explicit PanelPainter(PaintContext& ctx, Skip skip = {}) : ctx_(ctx), skip_(std::move(skip)) {}

    /// Rows the panel needs at this width.
    [[nodiscard]] int measure(int panel, int width, const std::vector<Line>& extra = {});
    /// Paints the panel into the rectangle; returns the rows used.
    int paint(int panel, int x, int y, int w, int h, const std::vector<Line>& extra = {});
    /// Paints the panel as a framed dialog of the given width, centred in the area.
    void dialog(int panel, int areaX, int areaY, int areaW, int areaH, int width, Style frame = Style::Frame,
                const std::vector<Line>& extra = {});
    /// One button chip at (x, y), clickable; returns its width.
    int chip(const view::Button& button, int x, int y);
    /// The width of a button's chip.
    [[nodiscard]] static int chipWidth(const view::Button& button);

    /// What a button says, with a tick when it shows as chosen.
    [[nodiscard]] static std::string caption(const view::Button& button);

private:
    struct Item {
        enum class Kind { Line, Chip, Grid } kind = Kind::Line;
        std::string text;
        Style style = Style::Label;
        const view::Button* button = nullptr;
        std::vector<const view::Button*> grid;
    };
    [[nodiscard]] bool includes(int root, int panel) const;
    [[nodiscard]] std::vector<Item> collect(int panel, const std::vector<Line>& extra) const;
    int layout(const std::vector<Item>& items, int x, int y, int w, int h, bool draw);
    int gridCell(const view::Button& button, int x, int y, bool draw);

    PaintContext& ctx_;
    Skip skip_;
};

}  // namespace terminal
