#include "platform/engine/broad_phase.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine {
namespace {
constexpr uint32_t kNodesPerBox = 9;  // kMaxCellsPerAxis squared

bool overlap(const BroadPhase::Reach& a, const BroadPhase::Reach& b) {
    return b.xLo <= a.xHi && a.xLo <= b.xHi && b.zLo <= a.zHi && a.zLo <= b.zHi;
}

bool finite(const BroadPhase::Reach& r) {
    return std::isfinite(r.xLo) && std::isfinite(r.xHi) && std::isfinite(r.zLo) && std::isfinite(r.zHi);
}
}  // namespace

void BroadPhase::reset(const std::vector<bool>& body) {
    const size_t n = body.size();
    reach_.assign(n, Reach{});
    cells_.assign(n, Cells{});
    body_.assign(body.begin(), body.end());
    placed_.assign(n, 0);
    neighbours_.assign(n, Neighbours{});
    nodes_.assign(n * kNodesPerBox, Node{});
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t s = 0; s < kNodesPerBox; ++s) nodes_[k * kNodesPerBox + s].box = k;
    const uint32_t buckets = std::bit_ceil(std::max<uint32_t>(64, static_cast<uint32_t>(4 * n)));
    head_.assign(buckets, kNone);
    bucketShift_ = 32 - static_cast<uint32_t>(std::countr_zero(buckets));
    scale_ = 0.0f;
    unplaced_ = static_cast<uint32_t>(n);
    wideStale_ = true;
}

void BroadPhase::place(uint32_t k, const Reach& reach) {
    reach_[k] = reach;
    if (!placed_[k]) {
        placed_[k] = 1;
        --unplaced_;
    }
    if (scale_ == 0.0f) return;  // laid out once every box has its first reach
    const Cells now = cellsOf(reach);
    if (now == cells_[k]) return;
    if (now.inGrid() != cells_[k].inGrid()) wideStale_ = true;
    // The bodies whose cells it leaves or enters (itself too, if a body) gather their neighbours again.
    touchCells(cells_[k]);
    touchCells(now);
    neighbours_[k].valid = false;
    unlink(k);
    cells_[k] = now;
    link(k);
}

void BroadPhase::touchCells(const Cells& c) {
    for (int32_t cx = c.x0; cx <= c.x1; ++cx)
        for (int32_t cz = c.z0; cz <= c.z1; ++cz)
            for (uint32_t slot = head_[bucket(cx, cz)]; slot != kNone; slot = nodes_[slot].next) {
                const Node& node = nodes_[slot];
                if (node.body && node.cx == cx && node.cz == cz) neighbours_[node.box].valid = false;
            }
}

void BroadPhase::layOut() {
    // Cells about twice a box's mean reach across: most boxes cover one to four of them.
    double across = 0.0;
    size_t counted = 0;
    for (const Reach& r : reach_) {
        if (!finite(r)) continue;
        across += static_cast<double>(r.xHi) - r.xLo + (static_cast<double>(r.zHi) - r.zLo);
        counted += 2;
    }
    const double size = counted ? 2.0 * across / static_cast<double>(counted) : 1.0;
    scale_ = std::isfinite(size) && size > 1e-6 ? static_cast<float>(1.0 / size) : 1.0f;
    if (!std::isfinite(scale_) || scale_ <= 0.0f) scale_ = 1.0f;
    for (uint32_t k = 0; k < reach_.size(); ++k) {
        cells_[k] = cellsOf(reach_[k]);
        link(k);
        neighbours_[k].valid = false;
    }
    wideStale_ = true;
}

int32_t BroadPhase::cell(float v) const {
    // Monotonic in v (the clamp included), so the corner where two reaches' overlap begins lies in a cell
    // of both boxes. Truncation toward zero makes the cell at the origin twice as wide, which costs
    // nothing, and is a single instruction where `floor` is a dozen.
    return static_cast<int32_t>(std::clamp(v * scale_, -1.0e9f, 1.0e9f));
}

BroadPhase::Cells BroadPhase::cellsOf(const Reach& r) const {
    if (!finite(r)) return {};
    Cells c{cell(r.xLo), cell(r.zLo), cell(r.xHi), cell(r.zHi)};
    if (c.x1 - c.x0 >= kMaxCellsPerAxis || c.z1 - c.z0 >= kMaxCellsPerAxis) return {};
    return c;
}

uint32_t BroadPhase::bucket(int32_t cx, int32_t cz) const {
    const uint32_t h = static_cast<uint32_t>(cx) * 0x9E3779B1u ^ static_cast<uint32_t>(cz) * 0x85EBCA77u;
    return (h * 0xC2B2AE3Du) >> bucketShift_;
}

void BroadPhase::link(uint32_t k) {
    const Cells& c = cells_[k];
    if (!c.inGrid()) return;
    uint32_t slot = k * kNodesPerBox;
    for (int32_t cx = c.x0; cx <= c.x1; ++cx)
        for (int32_t cz = c.z0; cz <= c.z1; ++cz, ++slot) {
            Node& node = nodes_[slot];
            node.body = body_[k];
            node.cx = cx;
            node.cz = cz;
            uint32_t& head = head_[bucket(cx, cz)];
            node.prev = kNone;
            node.next = head;
            if (head != kNone) nodes_[head].prev = slot;
            head = slot;
        }
}

void BroadPhase::unlink(uint32_t k) {
    const Cells& c = cells_[k];
    if (!c.inGrid()) return;
    for (uint32_t slot = k * kNodesPerBox; slot < k * kNodesPerBox + c.count(); ++slot) {
        Node& node = nodes_[slot];
        if (node.prev != kNone)
            nodes_[node.prev].next = node.next;
        else
            head_[bucket(node.cx, node.cz)] = node.next;
        if (node.next != kNone) nodes_[node.next].prev = node.prev;
        node.prev = node.next = kNone;
    }
}

void BroadPhase::findPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    pairs.clear();
    if (unplaced_ > 0) return;  // not every box placed yet: nothing to pair
    if (scale_ == 0.0f) layOut();
    if (wideStale_) {
        bodies_.clear();
        wide_.clear();
        for (uint32_t k = 0; k < cells_.size(); ++k) {
            if (!cells_[k].inGrid())
                wide_.push_back(k);
            else if (body_[k])
                bodies_.push_back(k);
        }
        wideStale_ = false;
    }
    for (uint32_t b : bodies_) {
        if (!neighbours_[b].valid) gather(b);
        gridPairs(b, pairs);
    }
    for (uint32_t w : wide_) widePairs(w, pairs);
}

template <class F>
void BroadPhase::forEachInCells(uint32_t b, F&& f) const {
    // Of two bodies, only the lower index asks for the other.
    const Cells& c = cells_[b];
    for (int32_t cx = c.x0; cx <= c.x1; ++cx)
        for (int32_t cz = c.z0; cz <= c.z1; ++cz)
            for (uint32_t slot = head_[bucket(cx, cz)]; slot != kNone; slot = nodes_[slot].next) {
                const Node& node = nodes_[slot];
                if (node.cx != cx || node.cz != cz || node.box == b || (node.body && node.box < b)) continue;
                if (!f(node)) return;
            }
}

void BroadPhase::gather(uint32_t b) {
    Neighbours& list = neighbours_[b];
    list.count = 0;
    list.valid = true;
    list.overflow = false;
    forEachInCells(b, [&](const Node& node) {
        if (std::find(list.box, list.box + list.count, node.box) != list.box + list.count) return true;
        if (list.count == kMaxNeighbours) {
            list.overflow = true;
            return false;
        }
        list.box[list.count++] = node.box;
        return true;
    });
}

void BroadPhase::gridPairs(uint32_t b, std::vector<std::pair<uint32_t, uint32_t>>& pairs) const {
    const Neighbours& list = neighbours_[b];
    if (list.overflow) {
        walkPairs(b, pairs);
        return;
    }
    const Reach& r = reach_[b];
    for (uint32_t k = 0; k < list.count; ++k)
        if (overlap(r, reach_[list.box[k]])) pairs.emplace_back(b, list.box[k]);
}

void BroadPhase::walkPairs(uint32_t b, std::vector<std::pair<uint32_t, uint32_t>>& pairs) const {
    // A pair met in several cells is taken only in the cell where the overlap of the two reaches begins.
    const Reach& r = reach_[b];
    forEachInCells(b, [&](const Node& node) {
        const Reach& q = reach_[node.box];
        if (overlap(r, q) && cell(std::max(r.xLo, q.xLo)) == node.cx &&
            cell(std::max(r.zLo, q.zLo)) == node.cz)
            pairs.emplace_back(b, node.box);
        return true;
    });
}

void BroadPhase::widePairs(uint32_t w, std::vector<std::pair<uint32_t, uint32_t>>& pairs) const {
    // A box outside the grid meets every box, each pair of two such boxes once.
    const Reach& r = reach_[w];
    for (uint32_t o = 0; o < reach_.size(); ++o) {
        if (o == w || (!body_[w] && !body_[o])) continue;
        if (!cells_[o].inGrid() && o < w) continue;
        if (overlap(r, reach_[o])) pairs.emplace_back(w, o);
    }
}

}  // namespace engine
