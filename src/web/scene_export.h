#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "app/game_app.h"

namespace engine {
class SceneObject;
}

namespace web {

/// What the page draws of the scene on screen, as one JSON object a frame: the UI tree (panels, buttons
/// with their operation, argument and `show` path, texts, images, lock markers), the world objects with
/// their kind, size and transform, the camera, sky, night, rain and the ads on screen. Read only.
///
/// The shape follows the shared view model of the front-ends, so the page can switch to it unchanged.
class SceneExport {
public:
    explicit SceneExport(app::GameApp& game) : game_(game) {}

    /// The frame's view. `coins` and the rest of the saved state come along for the HUD.
    [[nodiscard]] nlohmann::json frame();
    /// The `show` path of an object: its name when a search by name finds it first, else the nearest such
    /// ancestor's name followed by child indices ("ModePanel/1").
    [[nodiscard]] std::string pathOf(const engine::SceneObject& object);
    /// Forgets cached paths and ids (a scene was loaded).
    void reset();

private:
    nlohmann::json ui(const engine::SceneObject& object);
    void world(const engine::SceneObject& object, nlohmann::json& out);
    nlohmann::json camera();
    int idOf(const engine::SceneObject& object);

    app::GameApp& game_;
    std::unordered_map<const engine::SceneObject*, std::string> paths_;
    std::unordered_map<const engine::SceneObject*, int> ids_;
    int nextId_ = 1;
};

}  // namespace web
