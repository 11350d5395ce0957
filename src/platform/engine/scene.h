#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/render_settings.h"
#include "platform/engine/scene_object.h"

namespace engine {

/// The objects of one loaded scene, in layout order. A builder fills it; the manager makes it live.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}

    [[nodiscard]] const std::string& name() const { return name_; }
    /// Makes a new root object at the end of the scene.
    Ref<SceneObject> root(std::string name);
    [[nodiscard]] const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
    /// This scene's look (sky, ambient): each load starts from the layout's own, never the last scene's.
    [[nodiscard]] RenderSettings& render() { return render_; }
    /// Whether the scene is the loaded one (its new objects join the world at once).
    [[nodiscard]] bool live() const { return live_; }

private:
    friend class SceneManager;  // it makes the scene live and moves persistent roots out
    std::vector<std::shared_ptr<SceneObject>>& mutableRoots() { return roots_; }
    void setLive(bool live) { live_ = live; }

    std::string name_;
    std::vector<std::shared_ptr<SceneObject>> roots_;
    RenderSettings render_;
    bool live_ = false;
};

}  // namespace engine
