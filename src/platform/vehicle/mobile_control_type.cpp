#include "platform/vehicle/mobile_control_type.h"

namespace vehicle {
namespace {
// Global to the package, as the game expects; only the main thread touches it.
MobileControlType current = MobileControlType::TouchButtons;
}  // namespace

MobileControlType mobileControlType() { return current; }
void setMobileControlType(MobileControlType type) { current = type; }

std::string_view controlTypeName(MobileControlType type) {
    switch (type) {
        case MobileControlType::Gyro: return "gyro";
        case MobileControlType::SteeringWheel: return "steeringWheel";
        case MobileControlType::TouchButtons: break;
    }
    return "touchButtons";
}

}  // namespace vehicle
