#include "scenes/all_scenes.h"

#include "scenes/gameplay_layout.h"
#include "scenes/main_menu_layout.h"
#include "scenes/splash_layout.h"

namespace scenes {

void registerAll(engine::Engine& engine) {
    auto& s = engine.scenes();
    s.registerScene("Splash", buildSplash);
    s.registerScene("MainMenu", buildMainMenu);
    s.registerScene("GamePlay", buildGamePlay);
    // The menu loads the level as "GamePlay" and the level flow reloads it as "Gameplay".
    s.registerAlias("Gameplay", "GamePlay");
}

}  // namespace scenes
