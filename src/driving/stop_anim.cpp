#include "driving/stop_anim.h"

#include "platform/engine/animation_player.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/guarded.h"

namespace game {

void StopAnim::onTriggerEnter(engine::BoxCollider& other) {
    // A tagged walker without an animation player is ignored.
    engine::guarded([&] {
        auto entering = other.gameObject();
        if (entering->tag() == "Object_stop") entering->getComponent<engine::AnimationPlayer>()->stopAll();
    });
}

}  // namespace game
