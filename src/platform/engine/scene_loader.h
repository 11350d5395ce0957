#pragma once
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace engine {

/// Background scene loading by name, as components call it.
struct SceneLoader {
    /// Starts loading the named scene; it replaces the current one when loaded (unless held back).
    static std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name) {
        return Engine::current().scenes().loadScene(name);
    }
};

}  // namespace engine
