#pragma once
#include <stdexcept>

#include "platform/engine/missing_reference.h"

namespace engine {

/// Runs a block as one guarded step list: a missing reference or an index outside its list ends the block
/// silently, and the steps already done stay done. Any other failure is a bug and is not hidden.
template <class F>
void guarded(F&& block) {
    try {
        block();
    } catch (const MissingReference&) {
    } catch (const std::out_of_range&) {
    }
}

}  // namespace engine
