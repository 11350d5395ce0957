#pragma once
// A one-time sky and lighting preset, applied when the component is created.
#include <string>

#include "platform/engine/component.h"

namespace game {

/// Sets the sky, the day or evening colours of ambient and sun, and optionally rain.
class ChangeSkybox : public engine::Component {
public:
    /// The last ChangeSkybox created.
    static engine::Ref<ChangeSkybox> instance;

    /// The sky material to show.
    std::string skybox1;
    /// The rain effect, activated when raining is set.
    engine::Ref<engine::SceneObject> rain;
    /// Whether to activate rain.
    bool raining = false;
    /// Evening colours instead of day colours.
    bool evening = false;
    /// The main directional light; carries an engine::Light.
    engine::Ref<engine::SceneObject> directionLight;

    /// Applies the preset, once.
    void awake() override;
};

}  // namespace game
