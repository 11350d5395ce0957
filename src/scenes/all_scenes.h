#pragma once
#include "platform/engine/engine.h"

namespace scenes {

/// Registers the three layouts on the engine: "Splash" (the first), "MainMenu", and "GamePlay", which
/// "Gameplay" reaches too.
void registerAll(engine::Engine& engine);

}  // namespace scenes
