#pragma once
#include <functional>
#include <vector>

#include "terminal/canvas.h"
#include "terminal/hit_area.h"
#include "view/frame.h"

namespace terminal {

/// What the views paint with during one frame: the canvas, the frame they draw, the clickable areas they
/// leave behind, and how a button is pressed.
struct PaintContext {
    Canvas& canvas;                                         ///< what is painted on
    const view::Frame& frame;                               ///< what is on screen
    std::vector<HitArea>& hits;                             ///< the clickable areas left behind
    const std::function<void(const view::Button&)>& press;  ///< presses a button, as its key does
    /// Wall-clock seconds since the front-end started, for animation.
    double now = 0.0;
    /// Frames the screen has shown, for animation.
    long frameCount = 0;

    /// Leaves a clickable area that presses the button, as its key would.
    void clickToPress(int x, int y, int w, int h, const view::Button& button) {
        // By index: a click comes before the next frame is built, so the frame is still the one painted.
        const size_t i = static_cast<size_t>(&button - frame.buttons.data());
        // Later areas are on top: a click is tested from the last one back.
        // The frame and the press outlive this context (the front-end owns them); the context does not.
        hits.push_back({x, y, w, h, [f = &frame, p = &press, i] {
                            if (i < f->buttons.size()) (*p)(f->buttons[i]);
                        }});
    }
};

}  // namespace terminal
