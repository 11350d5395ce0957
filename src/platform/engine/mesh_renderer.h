#pragma once
#include "platform/engine/component.h"

namespace engine {

/// Draws the object's mesh while enabled; switching it off hides the mesh, not the object.
class MeshRenderer final : public Component {
public:
    bool enabled = true;
};

}  // namespace engine
