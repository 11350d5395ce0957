/*
 * Switches cameras on and off as the camera button is pressed, using the saved bus number to pick
 * the bus's entries. A counter remembers the current view between presses and runs 0, 1, 3 and
 * back to 0. Each step undoes the view the step before it switched on.
 */
#include "driving/camera_change.h"

#include <memory>

#include "level/level_manager.h"
#include "game/saved_keys.h"
#include "platform/engine/settings.h"
#include "platform/vehicle/driving_camera.h"

namespace game {

engine::Ref<CameraChange> CameraChange::instance;

void CameraChange::awake() {
    instance = engine::Ref<CameraChange>(std::static_pointer_cast<CameraChange>(shared_from_this()));
}

void CameraChange::start() {
    i = 0;
}

void CameraChange::ChangeCamera() {
    const int b = engine::Settings::getInt(keys::CurrentPlayer);
    // An unknown bus leaves both the view and the counter alone. Bus 2 uses entries 4, 5 and 10.
    if (b < 0 || b > 3) return;
    const size_t first = 2 * static_cast<size_t>(b), second = first + 1, extra = 8 + static_cast<size_t>(b);

    // The counter moves on before anything is switched, so a failing step does not repeat on the next press.
    const int entry = i++;
    switch (entry) {
        case 0:
            DriveMainCamera->child(0)->setActive(false);
            DriveMainCamera->getComponent<vehicle::DrivingCamera>()->orbit = false;
            Camera.at(first)->setActive(true);
            break;
        case 1:
            DriveMainCamera->child(0)->setActive(false);
            Camera.at(first)->setActive(false);
            Camera.at(second)->setActive(true);
            // With the increment above, this takes the counter from 1 to 3, where the return to
            // the driving view waits.
            ++i;
            break;
        case 3:
            Camera.at(second)->setActive(false);
            DriveMainCamera->child(0)->setActive(true);
            DriveMainCamera->getComponent<vehicle::DrivingCamera>()->orbit = true;
            Camera.at(extra)->setActive(false);
            BusBody.at(static_cast<size_t>(b))->setActive(true);
            LevelManager::instance->player->child(0)->setActive(false);
            i = 0;
            break;
        default:
            break;  // only reached after a failed step; the counter has moved on
    }
}

}  // namespace game
