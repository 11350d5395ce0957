#pragma once
#include <functional>

namespace terminal {

/// A place on screen that does something when clicked (a button, an ad's close box).
struct HitArea {
    int x = 0, y = 0, w = 0, h = 1;  ///< the cells covered
    std::function<void()> action;    ///< what a click does
    /// Whether the cell is inside the area.
    [[nodiscard]] bool contains(int cx, int cy) const {
        return cx >= x && cx < x + w && cy >= y && cy < y + h;
    }
};

}  // namespace terminal
