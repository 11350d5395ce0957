/*
 * Failing branch of BUSGAME_ASSERT: reports, then ends the process without unwinding, so guarded()
 * cannot swallow it.
 */
#include "platform/engine/engine_assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void preconditionFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "busgame: broken precondition: %s (%s) at %s:%d\n", message, condition, file, line);
    // abort() need not flush buffered output.
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
