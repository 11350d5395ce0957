#pragma once
// Freeze, release, hide and show the bus in play (LevelManager::instance->player). Each throws
// engine::MissingReference when there is no bus or no body, so the calling operation stops there.
#include "level/level_manager.h"
#include "platform/engine/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace game::bus {

/// Makes the bus's body kinematic: the physics no longer moves it.
inline void freeze() {
    LevelManager::instance->player->getComponent<engine::Rigidbody>()->isKinematic = true;
}
/// Makes the bus's body non-kinematic again.
inline void release() {
    LevelManager::instance->player->getComponent<engine::Rigidbody>()->isKinematic = false;
}
/// Deactivates the bus object with all it carries.
inline void hide() {
    LevelManager::instance->player->setActive(false);
}
/// Activates the bus object again.
inline void show() {
    LevelManager::instance->player->setActive(true);
}
/// The car controller of the bus in play, or null when there is none (for front-ends and bots, which
/// only read it).
[[nodiscard]] inline vehicle::CarController* controllerOrNull() {
    auto* manager = LevelManager::instance.getOrNull();
    if (!manager) return nullptr;
    auto* bus = manager->player.getOrNull();
    return bus ? bus->getComponent<vehicle::CarController>().getOrNull() : nullptr;
}

}  // namespace game::bus
