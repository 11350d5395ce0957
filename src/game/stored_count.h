#pragma once
// Arithmetic on the integers the settings store keeps. A save can be edited or live long, so a step
// never wraps: it stops at the limits of the stored type.
#include <cstdint>
#include <limits>

namespace game {

/// value + step, held at the 32-bit limits instead of wrapping.
[[nodiscard]] constexpr int32_t saturatingAdd(int32_t value, int32_t step) {
    const int64_t sum = static_cast<int64_t>(value) + step;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

}  // namespace game
