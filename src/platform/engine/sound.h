#pragma once
#include "platform/engine/component.h"

namespace engine {

/// A sound that plays each time its object becomes active in the hierarchy.
class Sound final : public Component {
public:
    bool loop = false;
    /// Times it has started playing.
    int plays = 0;
    void onEnable() override;
};

}  // namespace engine
