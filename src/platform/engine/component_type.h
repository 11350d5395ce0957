#pragma once
#include <cstdint>

namespace engine {

/// The class of a component, a small number per class (0: none): the engine's hot loops compare it
/// instead of a dynamic_cast (which, on a miss, compares type names with strcmp). Small, so it fits in the
/// component beside its flags.
using ComponentType = uint16_t;

namespace detail {
/// The next class number, from 1.
ComponentType nextComponentType();
}  // namespace detail

/// The number of class T, given out the first time it is asked for.
template <class T>
[[nodiscard]] ComponentType componentType() {
    static const ComponentType type = detail::nextComponentType();
    return type;
}

}  // namespace engine
