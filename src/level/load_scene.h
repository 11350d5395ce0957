#pragma once
// The splash scene's one behaviour: it brings the ad manager to life 1 s in and moves on to the menu 8 s in.
#include "platform/engine/component.h"

namespace game {

/// The splash loader.
class LoadScene : public engine::Component {
public:
    /// The object carrying the ad manager, laid out inactive.
    engine::Ref<engine::SceneObject> adsManager;

    /// Time scale 1, then the two delayed calls: loadScene at 8 s, LoadAds at 1 s.
    void start() override;

private:
    void LoadAds();
    void loadScene();
};

}  // namespace game
