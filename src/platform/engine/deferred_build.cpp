#include "platform/engine/deferred_build.h"

#include <utility>

namespace engine {

void DeferredBuild::awake() {
    if (built_ || !build) return;
    built_ = true;
    // The builder is let go afterwards: what it captured is needed no more.
    auto run = std::exchange(build, nullptr);
    run(gameObject());
}

}  // namespace engine
