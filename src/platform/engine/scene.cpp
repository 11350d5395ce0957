#include "platform/engine/scene.h"

#include "platform/engine/engine.h"

namespace engine {

Ref<SceneObject> Scene::root(std::string name) {
    auto object = makeInScene<SceneObject>(std::move(name));
    // A new object has no components yet: the engine's lists stay as they are.
    if (live_) object->setLive(true);
    Ref<SceneObject> handle(object);
    roots_.push_back(std::move(object));
    return handle;
}

}  // namespace engine
