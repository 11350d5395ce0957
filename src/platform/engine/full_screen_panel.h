#pragma once
#include "platform/engine/component.h"

namespace engine {

/// Marks a panel as a full-screen menu: while it is active in the hierarchy it takes the presses of every
/// button drawn before it (earlier in scene order) that it does not contain, as a menu on a phone does. A
/// dim over the game (a fade) is not one. Final: the engine keeps these by their exact class.
class FullScreenPanel final : public Component {};

}  // namespace engine
