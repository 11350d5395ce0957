/*
 * Turns a delay into an absolute wake time on the current engine's clock, read when the function
 * is called.
 */
#include "platform/engine/sequence.h"

#include "platform/engine/engine.h"

namespace engine {

// At game time 10, waiting 2.5 seconds gives 12.5.
WaitFor waitSeconds(double seconds) { return WaitFor{{Wake::Kind::GameTime, Engine::current().time() + seconds}}; }
WaitFor waitRealtime(double seconds) {
    return WaitFor{{Wake::Kind::RealTime, Engine::current().realtimeSinceStartup() + seconds}};
}
WaitFor nextFrame() { return WaitFor{{Wake::Kind::NextFrame, 0.0}}; }

}  // namespace engine
