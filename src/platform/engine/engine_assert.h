#pragma once

// Preconditions of the engine's API. A broken one is a programming error, not a failing step of the game:
// in builds with BUSGAME_ASSERTS (dev, sanitizers) it stops the program where it happened; guarded blocks
// still catch only MissingReference and std::out_of_range. Without it the condition is not evaluated.
#ifdef BUSGAME_ASSERTS
#define BUSGAME_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0)    \
                 : ::engine::preconditionFailed(#condition, message, __FILE__, __LINE__))
#else
#define BUSGAME_ASSERT(condition, message) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

namespace engine {

/// Writes the broken precondition to stderr and aborts.
[[noreturn]] void preconditionFailed(const char* condition, const char* message, const char* file, int line);

}  // namespace engine
