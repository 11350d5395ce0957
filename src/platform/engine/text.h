#pragma once
#include <string>

#include "platform/engine/component.h"

namespace engine {

/// A UI text label.
class Text final : public Component {
public:
    std::string text;
};

}  // namespace engine
