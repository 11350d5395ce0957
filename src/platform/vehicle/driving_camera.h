#pragma once
#include "platform/engine/component.h"

namespace vehicle {

/// The driving camera of the vehicle package. In its third-person mode it orbits the bus when the flag is on.
class DrivingCamera final : public engine::Component {
public:
    bool orbit = true;
};

}  // namespace vehicle
