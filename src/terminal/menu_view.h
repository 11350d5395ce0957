#pragma once
#include <string>
#include <vector>

#include "terminal/paint_context.h"

namespace terminal {

/// The splash and the menu as the player sees them, drawn from the frame: the panels on screen with their
/// labels and buttons, the bus on show in the garage (and which one is in use), the level grid with its
/// locks, the reward panel, and the loading screen with its progress.
class MenuView {
public:
    /// Paints the splash or the menu scene into the rectangle.
    void paint(PaintContext& ctx, int x, int y, int w, int h);

    /// A picture of bus `index` of the garage, one string per row.
    [[nodiscard]] static std::vector<std::string> busArt(int index);

private:
    void paintSplash(PaintContext& ctx, int x, int y, int w, int h);
    void paintMenu(PaintContext& ctx, int x, int y, int w, int h);
    void paintShowroom(PaintContext& ctx, int x, int y, int w, int h);
    void paintLoading(PaintContext& ctx, int panel, int x, int y, int w, int h);
};

}  // namespace terminal
