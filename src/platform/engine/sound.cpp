/*
 * Counts and traces each start of a sound.
 */
#include "platform/engine/sound.h"

#include "platform/engine/engine.h"

namespace engine {

void Sound::onEnable() {
    // Counted even while the trace is inactive.
    ++plays;
    Engine& e = Engine::current();
    if (e.trace().active()) e.trace().emit("sound", {{"object", gameObject()->name()}});
}

}  // namespace engine
