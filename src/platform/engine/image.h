#pragma once
#include "platform/engine/component.h"

namespace engine {

/// A UI image; disabled, it is not drawn while its object stays active.
class Image final : public Component {
public:
    bool enabled = true;
};

}  // namespace engine
