#pragma once
#include "platform/engine/scene.h"

namespace scenes {

/// Builds the "Splash" scene as an editor would hold it: objects, components, wired fields.
void buildSplash(engine::Scene& scene);

}  // namespace scenes
