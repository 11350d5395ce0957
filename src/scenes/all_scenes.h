#pragma once
#include <functional>
#include <set>
#include <string>

#include "platform/engine/engine.h"

namespace scenes {

/// Registers the three layouts on the engine: "Splash" (the first), "MainMenu", and "GamePlay", which
/// "Gameplay" reaches too.
void registerAll(engine::Engine& engine);

/// Every operation a button of some layout is bound to. The layouts are built once, off to the side in an
/// engine of their own and never made live, so no component of theirs runs.
[[nodiscard]] const std::set<std::string, std::less<>>& boundOperations();

}  // namespace scenes
