#pragma once
#include <functional>

#include "platform/engine/component.h"

namespace engine {

/// Builds its object's children the first time the object is active: a scene can lay out many large
/// subtrees (a level scene's 50 levels) and pay only for the one it switches on.
class DeferredBuild final : public Component {
public:
    /// Receives the object to build under; runs once, at creation (the object's first activation).
    std::function<void(Ref<SceneObject>)> build;
    void awake() override;
    [[nodiscard]] bool built() const { return built_; }

private:
    bool built_ = false;
};

}  // namespace engine
