#include "platform/engine/scene_memory.h"

namespace engine {
namespace {
// Sizes in steps of 8, as the objects' own sizes go: a first block is the very request make_shared would
// have made, so the heap lays a fresh scene out as before.
constexpr size_t kGrain = 8;
constexpr size_t kLargest = 1024;  // bigger blocks (none of the engine's or the game's) go to the heap

// A free block holds the link to the next free block of its size.
struct FreeBlock {
    FreeBlock* next;
};
// Plain pointers, nothing to destroy: handles held in statics give their blocks back after main returns,
// and a thread's lists are left to the heap when it ends.
thread_local FreeBlock* freeLists[kLargest / kGrain + 1];

// Class c holds blocks of c grains; even a request of 0 bytes gets one grain, room for the link.
size_t sizeClass(size_t bytes) {
    return bytes == 0 ? 1 : (bytes + kGrain - 1) / kGrain;
}
}  // namespace

void* SceneMemory::allocate(size_t bytes) {
    if (bytes > kLargest) return ::operator new(bytes);
    const size_t c = sizeClass(bytes);
    if (FreeBlock* b = freeLists[c]) {
        freeLists[c] = b->next;
        return b;
    }
    const size_t blockBytes = c * kGrain;
    return ::operator new(blockBytes);
}

void SceneMemory::deallocate(void* block, size_t bytes) noexcept {
    if (bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    const size_t c = sizeClass(bytes);
    b->next = freeLists[c];
    freeLists[c] = b;
}

}  // namespace engine
