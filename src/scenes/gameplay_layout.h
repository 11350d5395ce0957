#pragma once
#include "platform/engine/scene.h"

namespace scenes {

/// Builds the "GamePlay" scene as an editor would hold it: objects, components, wired fields.
void buildGamePlay(engine::Scene& scene);

}  // namespace scenes
