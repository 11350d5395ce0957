#include "platform/engine/scene.h"

#include "platform/engine/engine.h"

namespace engine {

Ref<SceneObject> Scene::root(std::string name) {
    auto object = std::make_shared<SceneObject>(std::move(name));
    roots_.push_back(object);
    if (live_) {
        object->setLive(true);
        Engine::current().markStructureDirty();
    }
    return object;
}

}  // namespace engine
