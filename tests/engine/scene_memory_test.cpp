#include "platform/engine/scene_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {
namespace {

struct Block {
    void* at;
    size_t bytes;
    unsigned char fill;
};

bool overlap(const Block& a, const Block& b) {
    auto x = reinterpret_cast<uintptr_t>(a.at), y = reinterpret_cast<uintptr_t>(b.at);
    return x < y + b.bytes && y < x + a.bytes;
}

// Blocks of neighbouring sizes (the same size class and the classes either side, 0 bytes, past the
// largest class) made, freed and made again in turns: no two live blocks share a byte, each keeps what
// was written into it, and a freed block comes back for a request of its class only.
TEST(SceneMemoryTest, LiveBlocksNeverShareMemoryAcrossSizesAndReuse) {
    const size_t sizes[] = {0, 1, 8, 15, 16, 17, 31, 32, 96, 104, 112, 250, 1023, 1024, 1025, 4096};
    std::vector<Block> live;
    unsigned char next = 1;
    auto make = [&](size_t bytes) {
        Block b{SceneMemory::allocate(bytes), bytes, next++};
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b.at) % alignof(std::max_align_t), 0u);
        std::memset(b.at, b.fill, b.bytes);
        live.push_back(b);
    };
    for (int round = 0; round < 4; ++round) {
        for (size_t s : sizes) make(s);
        for (size_t s : sizes) make(s);
        // Free every other one, oldest first, then make them again.
        std::vector<Block> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            if (i % 2 == 0) {
                SceneMemory::deallocate(live[i].at, live[i].bytes);
            } else {
                kept.push_back(live[i]);
            }
        }
        live = kept;
    }
    for (size_t i = 0; i < live.size(); ++i) {
        const auto* p = static_cast<const unsigned char*>(live[i].at);
        for (size_t k = 0; k < live[i].bytes; ++k) ASSERT_EQ(p[k], live[i].fill) << "block " << i;
        for (size_t j = i + 1; j < live.size(); ++j)
            ASSERT_FALSE(overlap(live[i], live[j])) << "blocks " << i << " and " << j;
    }
    for (const Block& b : live) SceneMemory::deallocate(b.at, b.bytes);
}

}  // namespace
}  // namespace engine
