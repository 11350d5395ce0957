#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

/// Candidate pairs for the contact test: boxes whose ground reaches overlap, at least one of them on a
/// rigid body (no other pair can make a contact). Boxes sit in a hashed grid kept from step to step, and
/// each body keeps the list of boxes in its cells until a box enters or leaves them, so a step costs the
/// bodies' neighbours and the boxes that changed cells, not the world.
class BroadPhase {
public:
    /// A box's reach on the two ground axes.
    struct Reach {
        float xLo, xHi, zLo, zHi;
    };

    /// Starts over with `count` boxes (the set in play changed); `body[k]` tells whether box k is on a
    /// rigid body. Every box must then be placed once with `place` before `findPairs`.
    void reset(const std::vector<bool>& body);
    /// Box k's reach is now `reach`. The grid's cell size is fixed by the first placement after a reset.
    void place(uint32_t k, const Reach& reach);
    /// Every candidate pair once, as (a, b) box indices, into `pairs` (cleared first).
    void findPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs);

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr int kMaxCellsPerAxis = 3;  // wider boxes are tested against every box instead
    struct Cells {
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // x1 < x0: not in the grid (too wide, or not finite)
        [[nodiscard]] bool inGrid() const { return x1 >= x0; }
        [[nodiscard]] uint32_t count() const {
            return inGrid() ? static_cast<uint32_t>((x1 - x0 + 1) * (z1 - z0 + 1)) : 0;
        }
        friend bool operator==(const Cells&, const Cells&) = default;
    };
    static constexpr uint32_t kMaxNeighbours = 15;  // more, and the body walks its cells every step
    // The boxes in a body's cells, each once (of two bodies, only the higher index is the lower's
    // neighbour): valid until a box enters or leaves one of those cells.
    struct Neighbours {
        uint8_t count = 0;
        bool valid = false;
        bool overflow = false;
        uint32_t box[kMaxNeighbours];
    };
    // One per cell a box covers, linked into its bucket's list.
    struct Node {
        uint32_t box = 0;
        int32_t cx = 0, cz = 0;
        uint32_t prev = kNone, next = kNone;
        uint8_t body = 0;
    };

    void layOut();
    [[nodiscard]] int32_t cell(float v) const;
    [[nodiscard]] Cells cellsOf(const Reach& r) const;
    [[nodiscard]] uint32_t bucket(int32_t cx, int32_t cz) const;
    void link(uint32_t k);
    void unlink(uint32_t k);
    void touchCells(const Cells& c);
    /// Calls f(node) for each node of another box in body b's cells, until f returns false.
    template <class F>
    void forEachInCells(uint32_t b, F&& f) const;
    void gather(uint32_t b);
    void gridPairs(uint32_t b, std::vector<std::pair<uint32_t, uint32_t>>& pairs) const;
    void walkPairs(uint32_t b, std::vector<std::pair<uint32_t, uint32_t>>& pairs) const;
    void widePairs(uint32_t w, std::vector<std::pair<uint32_t, uint32_t>>& pairs) const;

    std::vector<Reach> reach_;
    std::vector<Cells> cells_;
    std::vector<uint8_t> body_;
    std::vector<uint8_t> placed_;
    std::vector<Neighbours> neighbours_;  // per box; used for the bodies in the grid
    std::vector<uint32_t> bodies_;        // the body boxes in the grid, in index order
    std::vector<uint32_t> wide_;          // the boxes not in the grid, in index order
    bool wideStale_ = true;
    std::vector<Node> nodes_;  // box k's at k * kMaxCellsPerAxis², the unused ones unlinked
    std::vector<uint32_t> head_;
    uint32_t bucketShift_ = 32;
    float scale_ = 0.0f;  // cells per metre; zero until laid out
    uint32_t unplaced_ = 0;
};

}  // namespace engine
