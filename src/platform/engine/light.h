#pragma once
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace engine {

/// A light source with a colour (RGBA, 0..1).
class Light final : public Component {
public:
    glm::vec4 color{1.0f};
};

}  // namespace engine
