#include "driving/change_skybox.h"

#include <glm/glm.hpp>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/guarded.h"
#include "platform/engine/light.h"

namespace game {
namespace {
const glm::vec4 kWhite{1.0f};
// The evening ambient is given with alpha 0, not 255.
const glm::vec4 kEveningAmbient = glm::vec4(253, 233, 228, 0) / 255.0f;
const glm::vec4 kEveningLight = glm::vec4(116, 116, 112, 255) / 255.0f;
}  // namespace

engine::Ref<ChangeSkybox> ChangeSkybox::instance;

void ChangeSkybox::awake() {
    engine::guarded([&] {
        instance = engine::Ref<ChangeSkybox>(std::static_pointer_cast<ChangeSkybox>(shared_from_this()));
        auto& render = engine::Engine::current().render();
        render.setSky(skybox1);
        render.setAmbient(evening ? kEveningAmbient : kWhite);
        // A missing light ends the preset here: its colour and the rain stay as the scene built them.
        directionLight->getComponent<engine::Light>()->color = evening ? kEveningLight : kWhite;
        if (raining) rain->setActive(true);
    });
}

}  // namespace game
