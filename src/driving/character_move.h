#pragma once
// A walker that goes straight to a point at constant speed and then stands there.
#include <vector>

#include "platform/engine/component.h"

namespace game {

/// Walks the object toward the world position of movePoints[0].
class CharacterMove : public engine::Component {
public:
    /// The points of the walk (their world positions); only the first is walked to.
    std::vector<engine::Ref<engine::SceneObject>> movePoints;
    /// World units per second.
    float speed = 0.0f;

    /// One frame's step toward the point, never past it.
    void update() override;

private:
    int amount = 0;
};

}  // namespace game
