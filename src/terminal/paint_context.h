#pragma once
#include <string>
#include <vector>

#include "terminal/canvas.h"
#include "terminal/hit_area.h"
#include "terminal/key_map.h"
#include "platform/engine/engine.h"

namespace app {

/// What the views paint with during one frame: the canvas, the keys given to the buttons, the clickable
/// areas they leave behind, and the app they show.
struct PaintContext {
    Canvas& canvas;              ///< what is painted on
    const KeyMap& keys;          ///< the keys shown beside the buttons
    std::vector<HitArea>& hits;  ///< the clickable areas left behind
    engine::Engine& engine;      ///< the app shown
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
