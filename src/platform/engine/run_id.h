#pragma once
#include <cstdint>

namespace engine {

/// A number unique in this run (never 0, never reused), shared by objects and components: a handle keeps
/// it, so what it was made for can still be told apart after the target is gone and its address reused.
[[nodiscard]] uint64_t newRunId();

}  // namespace engine
