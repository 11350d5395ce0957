#include "level/load_scene.h"

#include "platform/engine/guarded.h"
#include "platform/engine/scene_loader.h"
#include "platform/engine/time.h"

namespace game {
namespace {

constexpr float kAdsDelay = 1.0f;
constexpr float kMenuDelay = 8.0f;

}  // namespace

void LoadScene::start() {
    // Both delays are game time; resetting the scale first makes them real seconds too.
    engine::Time::setTimeScale(1.0f);
    invoke(&LoadScene::loadScene, kMenuDelay, "loadScene");
    invoke(&LoadScene::LoadAds, kAdsDelay, "LoadAds");
}

// Activating the object creates the ad controller and the analytics logger on it.
void LoadScene::LoadAds() {
    engine::guarded([&] { adsManager->setActive(true); });
}

// The menu is asked for whatever the state of the ads; a load that fails to start leaves the splash up.
void LoadScene::loadScene() {
    engine::guarded([] { engine::SceneLoader::loadSceneAsync("MainMenu"); });
}

}  // namespace game
