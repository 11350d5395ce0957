#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_load.h"

namespace engine {

class Engine;

/// Scene layouts registered by name, the loaded scene, the objects that survive loads, pending loads.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    /// Registers a layout under a name (and further names that reach the same layout).
    void registerScene(const std::string& name, Builder builder);
    /// The layout must be registered first.
    void registerAlias(const std::string& alias, const std::string& name);
    [[nodiscard]] bool knows(const std::string& name) const;

    /// Starts a background load. An unknown name writes an error line and changes nothing.
    std::shared_ptr<SceneLoad> loadScene(const std::string& name);
    /// Replaces the scene at once (the app's first scene, tests).
    void loadImmediately(const std::string& name);

    /// Frame step 2: advance the front load; a finished one whose activation is allowed replaces the scene.
    void advance();

    [[nodiscard]] Scene& active() { return *active_; }
    [[nodiscard]] const std::string& activeName() const { return active_->name(); }
    /// Objects marked to survive loads, in the order they were marked.
    [[nodiscard]] const std::vector<std::shared_ptr<SceneObject>>& persistent() const { return persistent_; }
    [[nodiscard]] bool loadPending() const { return !loads_.empty(); }
    /// How many times a scene replaced the one before (the first scene included): a new number is a new
    /// set of objects, even for the same scene loaded again.
    [[nodiscard]] uint64_t switches() const { return switches_; }

    /// Every root in search order: the scene's roots, then the persistent objects.
    template <class F>
    void forEachRoot(F&& f) const {
        for (size_t i = 0; i < active_->roots().size(); ++i) f(*active_->roots()[i]);
        for (size_t i = 0; i < persistent_.size(); ++i) f(*persistent_[i]);
    }
    /// The first object of that name, depth first in search order (active or not).
    [[nodiscard]] Ref<SceneObject> find(const std::string& name) const;
    /// The first object active in the hierarchy with that name.
    [[nodiscard]] Ref<SceneObject> findActive(const std::string& name) const;
    /// The first object active in the hierarchy with that tag.
    [[nodiscard]] Ref<SceneObject> findActiveWithTag(const std::string& tag) const;

    explicit SceneManager(Engine& engine);

private:
    friend class Engine;
    /// Moves objects newly marked dontDestroyOnLoad out of the scene's roots; drops destroyed roots.
    void collectRoots();
    /// Drops root objects marked for destruction (frame step 9).
    void dropDestroyedRoots();

    template <class Pred>
    Ref<SceneObject> findFirst(Pred pred) const;
    void replaceWith(const std::string& name);

    Engine& engine_;
    std::map<std::string, Builder> builders_;
    std::map<std::string, std::string> aliases_;
    std::unique_ptr<Scene> active_;
    std::vector<std::shared_ptr<SceneObject>> persistent_;
    std::vector<std::shared_ptr<SceneLoad>> loads_;
    uint64_t switches_ = 0;
};

}  // namespace engine
