#pragma once

namespace engine {

/// The class of a component, one address per class: the engine's hot loops compare it instead of a
/// dynamic_cast (which, on a miss, compares type names with strcmp).
using ComponentType = const void*;

namespace detail {
// Not const, so no merging of constants can give two classes one address.
template <class T>
inline char componentTypeTag = 0;
}  // namespace detail

/// The tag of class T.
template <class T>
[[nodiscard]] constexpr ComponentType componentType() {
    return &detail::componentTypeTag<T>;
}

}  // namespace engine
