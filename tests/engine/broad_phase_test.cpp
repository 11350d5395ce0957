#include "platform/engine/broad_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace engine {
namespace {

using Pair = std::pair<uint32_t, uint32_t>;
using Reach = BroadPhase::Reach;

bool overlap(const Reach& a, const Reach& b) {
    return b.xLo <= a.xHi && a.xLo <= b.xHi && b.zLo <= a.zHi && a.zLo <= b.zHi;
}

// What the grid must hand over: every pair with a body on one side whose reaches overlap.
std::set<Pair> expected(const std::vector<Reach>& boxes, const std::vector<bool>& body) {
    std::set<Pair> pairs;
    for (uint32_t a = 0; a < boxes.size(); ++a)
        for (uint32_t b = a + 1; b < boxes.size(); ++b)
            if ((body[a] || body[b]) && overlap(boxes[a], boxes[b])) pairs.insert({a, b});
    return pairs;
}

// The pairs found, unordered, each checked to come once.
std::set<Pair> found(BroadPhase& grid) {
    std::vector<Pair> list;
    grid.findPairs(list);
    std::set<Pair> pairs;
    for (auto [a, b] : list) {
        EXPECT_NE(a, b);
        EXPECT_TRUE(pairs.insert({std::min(a, b), std::max(a, b)}).second)
            << "pair " << a << "-" << b << " handed over twice";
    }
    return pairs;
}

Reach around(float x, float z, float r) {
    return {x - r, x + r, z - r, z + r};
}

TEST(BroadPhase, HandsOverExactlyThePairsWithABodyWhoseReachesOverlapAsBoxesMove) {
    // Boxes of mixed sizes (a few wider than the grid takes) scattered, a third on bodies; each step some
    // move a little, some jump across the world, one reach is not finite for a while.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-60.0f, 60.0f), radius(0.3f, 4.0f), nudge(-1.5f, 1.5f),
        unit(0.0f, 1.0f);
    const uint32_t n = 240;
    std::vector<bool> body(n);
    std::vector<Reach> boxes(n);
    std::vector<float> x(n), z(n), r(n);
    for (uint32_t k = 0; k < n; ++k) {
        body[k] = unit(rng) < 0.33f;
        x[k] = pos(rng);
        z[k] = pos(rng);
        r[k] = k % 40 == 0 ? 25.0f : radius(rng);
    }
    BroadPhase grid;
    grid.reset(body);
    for (int step = 0; step < 200; ++step) {
        for (uint32_t k = 0; k < n; ++k) {
            const float roll = unit(rng);
            if (step > 0 && roll < 0.6f) continue;  // most boxes stand still
            if (roll < 0.62f) {
                x[k] = pos(rng);
                z[k] = pos(rng);
            } else {
                x[k] += nudge(rng);
                z[k] += nudge(rng);
            }
            boxes[k] = around(x[k], z[k], r[k]);
            if (k == 17 && step >= 50 && step < 60) boxes[k].xHi = std::numeric_limits<float>::infinity();
            if (k == 18 && step >= 50 && step < 60) boxes[k].zLo = std::numeric_limits<float>::quiet_NaN();
            grid.place(k, boxes[k]);
        }
        ASSERT_EQ(found(grid), expected(boxes, body)) << "step " << step;
    }
}

TEST(BroadPhase, PairsBodiesPackedTooCloseForTheirNeighbourLists) {
    // Sixty boxes in one spot: every body has more neighbours than it keeps a list of.
    std::vector<bool> body(60);
    std::vector<Reach> boxes(60);
    BroadPhase grid;
    for (uint32_t k = 0; k < 60; ++k) body[k] = k % 2 == 0;
    grid.reset(body);
    for (uint32_t k = 0; k < 60; ++k)
        grid.place(k, boxes[k] = around(0.1f * static_cast<float>(k), 0.0f, 1.0f));
    EXPECT_EQ(found(grid), expected(boxes, body));
    for (uint32_t k = 0; k < 60; k += 3) grid.place(k, boxes[k] = around(200.0f, 200.0f, 1.0f));
    EXPECT_EQ(found(grid), expected(boxes, body));
}

TEST(BroadPhase, NothingIsPairedUntilEveryBoxHasAReach) {
    BroadPhase grid;
    grid.reset({true, false});
    grid.place(0, around(0.0f, 0.0f, 1.0f));
    std::vector<Pair> pairs{{9, 9}};
    grid.findPairs(pairs);
    EXPECT_TRUE(pairs.empty());
    grid.place(1, around(0.5f, 0.0f, 1.0f));
    grid.findPairs(pairs);
    EXPECT_EQ(pairs, (std::vector<Pair>{{0, 1}}));
}

}  // namespace
}  // namespace engine
