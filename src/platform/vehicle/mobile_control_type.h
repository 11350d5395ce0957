#pragma once
#include <string_view>

namespace vehicle {

/// How the player's phone input drives the bus.
enum class MobileControlType { TouchButtons, Gyro, SteeringWheel };

/// The package's global control type; touch buttons until set.
[[nodiscard]] MobileControlType mobileControlType();
void setMobileControlType(MobileControlType type);
/// "touchButtons", "gyro" or "steeringWheel", as the trace writes it.
[[nodiscard]] std::string_view controlTypeName(MobileControlType type);

}  // namespace vehicle
