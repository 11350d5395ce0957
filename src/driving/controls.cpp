#include "driving/controls.h"

#include <memory>

#include "game/saved_keys.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"

namespace game {

engine::Ref<Controls> Controls::instance;

void Controls::start() {
    instance = engine::Ref<Controls>(std::static_pointer_cast<Controls>(shared_from_this()));
    using engine::Settings;
    // First start of the game: only the default is stored; the scene is built showing it already.
    if (!Settings::hasKey(keys::tilt) && !Settings::hasKey(keys::btns) && !Settings::hasKey(keys::steering)) {
        Settings::setInt(keys::btns, 1);
        return;
    }
    // Tilt before buttons before wheel, should an edited save hold more than one.
    if (Settings::getInt(keys::tilt) == 1)
        selectTilt();
    else if (Settings::getInt(keys::btns) == 1)
        selectBtns();
    else if (Settings::getInt(keys::steering) == 1)
        selectSteering();
}

void Controls::selectBtns() {
    choose(keys::btns, vehicle::MobileControlType::TouchButtons);
}
void Controls::selectTilt() {
    choose(keys::tilt, vehicle::MobileControlType::Gyro);
}
void Controls::selectSteering() {
    choose(keys::steering, vehicle::MobileControlType::SteeringWheel);
}

void Controls::choose(std::string_view key, vehicle::MobileControlType type) {
    // The chosen key first, then the other two in their fixed order.
    engine::Settings::setInt(key, 1);
    for (std::string_view other : {keys::btns, keys::tilt, keys::steering})
        if (other != key) engine::Settings::setInt(other, 0);
    vehicle::setMobileControlType(type);
    // Nothing is caught: a missing object ends the switching there, keys and type stay set.
    btn->setActive(key == keys::btns);
    steering->setActive(key == keys::steering);
    tilt->setActive(key == keys::tilt);
    btn1->setActive(key == keys::btns);
    steering1->setActive(key == keys::steering);
    tilt1->setActive(key == keys::tilt);
}

void Controls::lefthandControl() {
    leftHandBtn->child(1)->setActive(true);
    Right_handBtn->child(1)->setActive(false);
}

void Controls::OffBtn() {
    leftHandBtn->child(1)->setActive(false);
    Right_handBtn->child(1)->setActive(true);
}

void Controls::Back() {
    settingpanel->setActive(false);
    engine::Time::setTimeScale(1.0f);
}

}  // namespace game
