/*
 * Looks up Engine::current() afresh on each call and keeps no state itself, so reads follow
 * whichever engine is current, and a time scale set here lands on that engine rather than in this
 * struct.
 */
#pragma once
#include "platform/engine/engine.h"

namespace engine {

/// The clocks of the current engine, as components read them.
struct Time {
    [[nodiscard]] static float deltaTime() { return Engine::current().deltaTime(); }
    [[nodiscard]] static float unscaledDeltaTime() { return Engine::current().unscaledDeltaTime(); }
    [[nodiscard]] static double time() { return Engine::current().time(); }
    [[nodiscard]] static double realtimeSinceStartup() { return Engine::current().realtimeSinceStartup(); }
    [[nodiscard]] static float timeScale() { return Engine::current().timeScale(); }
    static void setTimeScale(float s) { Engine::current().setTimeScale(s); }
};

}  // namespace engine
