#pragma once
#include <functional>
#include <vector>

#include "app/canvas.h"
#include "app/key_map.h"
#include "platform/engine/engine.h"

namespace app {

/// A place on screen that does something when clicked (a button, an ad's close box).
struct HitArea {
    int x = 0, y = 0, w = 0, h = 1;
    std::function<void()> action;
    [[nodiscard]] bool contains(int cx, int cy) const { return cx >= x && cx < x + w && cy >= y && cy < y + h; }
};

/// What the views paint with during one frame: the canvas, the keys given to the buttons, the clickable
/// areas they leave behind, and the app they show.
struct PaintContext {
    Canvas& canvas;
    const KeyMap& keys;
    std::vector<HitArea>& hits;
    engine::Engine& engine;
    /// Wall-clock seconds since the front-end started, for animation.
    double now = 0.0;
    /// Frames the screen has shown, for animation.
    long frame = 0;

    /// Leaves a clickable area that presses the button bound to (op, arg), as its key would.
    void clickToPress(int x, int y, int w, int h, const engine::Button& button) {
        auto& input = engine.input();
        std::string op = button.op();
        auto arg = button.arg();
        // Later areas are on top: a click is tested from the last one back.
        hits.push_back({x, y, w, h, [&input, op, arg] { input.press(op, arg); }});
    }
};

}  // namespace app
