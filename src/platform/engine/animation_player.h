#pragma once
#include "platform/engine/component.h"

namespace engine {

/// A clip-based animation player (walkers' walk cycles).
class AnimationPlayer final : public Component {
public:
    bool playing = true;
    /// Stops every clip.
    void stopAll() { playing = false; }
};

}  // namespace engine
