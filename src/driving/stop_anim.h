#pragma once
// A trigger volume that stops the walk cycle of "Object_stop" walkers passing through it.
#include "platform/engine/component.h"

namespace game {

/// Stops every clip of an entering object tagged "Object_stop".
class StopAnim : public engine::Component {
public:
    /// Reacts to each entry, repeated entries of the same object included.
    void onTriggerEnter(engine::BoxCollider& other) override;
};

}  // namespace game
