#pragma once
// Two lists of placements kept with the scene; nothing reads them.
#include <vector>

#include "platform/engine/component.h"

namespace game {

/// Holds the cube and drop-cube placements of a level.
class PlayersCube : public engine::Component {
public:
    /// Cube placements.
    std::vector<engine::Ref<engine::SceneObject>> cubes;
    /// Drop-cube placements.
    std::vector<engine::Ref<engine::SceneObject>> dropcubes;
};

}  // namespace game
