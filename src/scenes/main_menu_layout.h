#pragma once
#include "platform/engine/scene.h"

namespace scenes {

/// Builds the "MainMenu" scene as an editor would hold it: objects, components, wired fields.
void buildMainMenu(engine::Scene& scene);

}  // namespace scenes
