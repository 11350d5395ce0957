#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace engine {

/// The memory of scene objects and components, kept by size from one scene to the next. A scene load
/// lets go of a few hundred objects and components and makes as many of the same sizes again; the general
/// heap sorts and merges each of those blocks (half of what a load cost), a list per size hands them back
/// as they were. Each thread keeps its own lists, so a block freed on another thread is simply kept there.
class SceneMemory {
public:
    /// A block of at least `bytes`, aligned as operator new aligns.
    [[nodiscard]] static void* allocate(size_t bytes);
    /// Takes back a block that allocate(bytes) gave, with the same `bytes`.
    static void deallocate(void* block, size_t bytes) noexcept;
};

/// An allocator over SceneMemory, for std::allocate_shared.
template <class T>
struct SceneAllocator {
    using value_type = T;
    SceneAllocator() = default;
    template <class U>
    SceneAllocator(const SceneAllocator<U>&) noexcept {}
    [[nodiscard]] T* allocate(size_t n) { return static_cast<T*>(SceneMemory::allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { SceneMemory::deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const SceneAllocator<U>&) const noexcept {
        return true;
    }
};

#if defined(__SANITIZE_ADDRESS__)
#define BUSGAME_SCENE_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BUSGAME_SCENE_PLAIN_HEAP 1
#endif
#endif

/// make_shared from SceneMemory (from the plain heap under the address sanitizer, so it sees every block).
template <class T, class... Args>
[[nodiscard]] std::shared_ptr<T> makeInScene(Args&&... args) {
#ifdef BUSGAME_SCENE_PLAIN_HEAP
    return std::make_shared<T>(std::forward<Args>(args)...);
#else
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "SceneMemory aligns as operator new does");
    return std::allocate_shared<T>(SceneAllocator<T>(), std::forward<Args>(args)...);
#endif
}

}  // namespace engine
