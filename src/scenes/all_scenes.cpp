#include "scenes/all_scenes.h"

#include <array>
#include <memory>
#include <utility>

#include "platform/engine/button.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/scene.h"
#include "scenes/gameplay_layout.h"
#include "scenes/main_menu_layout.h"
#include "scenes/splash_layout.h"

namespace scenes {
namespace {

// Active state is not checked, so buttons in hidden panels count too; an operation bound twice is
// kept once.
void collectOperations(const engine::SceneObject& object, std::set<std::string, std::less<>>& out) {
    for (const auto& c : object.components())
        if (const auto* b = dynamic_cast<const engine::Button*>(c.get())) out.insert(b->op());
    for (const auto& child : object.children()) collectOperations(*child, out);
}

}  // namespace

void registerAll(engine::Engine& engine) {
    auto& s = engine.scenes();
    s.registerScene("Splash", buildSplash);
    // The launch ads' manager starts once per app run, with the first menu; later menus are built without it.
    s.registerScene("MainMenu", [built = std::make_shared<bool>(false)](engine::Scene& scene) {
        if (std::exchange(*built, true))
            buildLaterMainMenu(scene);
        else
            buildMainMenu(scene);
    });
    s.registerScene("GamePlay", buildGamePlay);
    // The menu loads the level as "GamePlay" and the level flow reloads it as "Gameplay".
    s.registerAlias("Gameplay", "GamePlay");
}

const std::set<std::string, std::less<>>& boundOperations() {
    static const std::set<std::string, std::less<>> operations = [] {
        std::set<std::string, std::less<>> out;
        engine::Engine scratch(std::make_unique<engine::MemoryStore>());
        // A layout added to registerAll must be added here too, or its operations stay out of the
        // set.
        constexpr std::array builders{buildSplash, buildMainMenu, buildGamePlay};
        for (auto* build : builders) {
            engine::Scene scene("layout");
            build(scene);
            for (const auto& root : scene.roots()) collectOperations(*root, out);
        }
        return out;
    }();
    return operations;
}

}  // namespace scenes
