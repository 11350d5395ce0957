/*
 * Answers whether a button takes presses: a missing object refuses them, while a missing lock
 * marker blocks nothing.
 */
#include "platform/engine/button.h"

namespace engine {

bool Button::pressable() const {
    auto object = gameObject().getOrNull();
    if (!object || !object->activeInHierarchy() || !interactable) return false;
    auto lock = lockMarker.getOrNull();
    return !(lock && lock->activeInHierarchy());
}

}  // namespace engine
