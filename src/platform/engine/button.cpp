/*
 * Refuses a press at the first failing check, asking the engine about covering panels last.
 */
#include "platform/engine/button.h"

#include "platform/engine/engine.h"

namespace engine {

bool Button::pressable() const {
    auto object = gameObject().getOrNull();
    if (!object || !object->activeInHierarchy() || !interactable) return false;
    auto lock = lockMarker.getOrNull();
    if (lock && lock->activeInHierarchy()) return false;
    return !covered();
}

bool Button::covered() const {
    // Without an engine, the button counts as uncovered.
    return Engine::exists() && Engine::current().covers(*this);
}

}  // namespace engine
