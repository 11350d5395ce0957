#pragma once
#include "platform/engine/scene.h"

namespace scenes {

/// Builds the "MainMenu" scene as an editor would hold it (objects, components, wired fields), as the first
/// menu of an app run has it: with `OpenAdManager`, whose ad is the launch ad.
void buildMainMenu(engine::Scene& scene);
/// The same menu as every later visit of the app run has it: without `OpenAdManager`, so a return home
/// brings no launch ads.
void buildLaterMainMenu(engine::Scene& scene);

}  // namespace scenes
