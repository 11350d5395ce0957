#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "app/game_app.h"
#include "view/frame.h"
#include "view/frame_builder.h"

namespace engine {
class SceneObject;
}

namespace web {

/// What the page draws of the scene on screen, as one JSON object a frame: the UI tree (panels, buttons
/// with their operation, argument and `show` path, texts, images, lock markers), the world objects with
/// their kind, size and transform, the camera, sky, night, rain and the ads on screen. Read only.
///
/// The UI tree, the HUD's figures, sky, loading, outcome and ads come from the shared view model
/// (view::Frame); the world objects and the camera are still read from the scene here, in the page's shape.
class SceneExport {
public:
    explicit SceneExport(app::GameApp& game) : game_(game) {}

    /// The frame's view. `coins` and the rest of the saved state come along for the HUD. World objects
    /// come only when new or moved since the last frame ("world"), with the ids of those gone ("gone");
    /// the first frame after reset() has them all.
    [[nodiscard]] nlohmann::json frame();
    /// Forgets cached ids and what was sent (a scene was loaded); the next frame says "reset".
    void reset();

private:
    static nlohmann::json ui(const std::vector<view::UiNode>& tree);
    void world(const engine::SceneObject& object, nlohmann::json& out);
    nlohmann::json camera();
    int idOf(const engine::SceneObject& object);

    // What was last sent of each world object: the page keeps objects until told they are gone, so a
    // frame carries only what moved, appeared or went (a level's road and town stand still).
    struct Sent {
        glm::vec3 p;
        glm::quat q;
        uint64_t frame;
    };
    std::unordered_map<int, Sent> sent_;

    app::GameApp& game_;
    view::FrameBuilder builder_;
    view::Frame view_;  // rebuilt every frame; its buffers keep their capacity
    std::unordered_map<const engine::SceneObject*, int> ids_;
    int nextId_ = 1;
    bool fresh_ = true;  // the next frame starts the page's world afresh
};

}  // namespace web
