#pragma once
#include <string>

#include "platform/engine/component.h"

namespace engine {

/// A state-machine animation. Enabling it starts its default state; play() jumps to a named state.
class Animator final : public Component {
public:
    bool enabled = true;
    /// The state playing now (empty before any).
    std::string state;
    /// Plays the state by name.
    void play(const std::string& name) { state = name; }
};

}  // namespace engine
