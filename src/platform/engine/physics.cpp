#include "platform/engine/physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/engine/box_collider.h"
#include "platform/engine/dispatcher.h"
#include "platform/engine/rigidbody.h"

namespace engine {
namespace {
bool sameBits(glm::vec3 a, glm::vec3 b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

std::pair<uint64_t, uint64_t> key(const BoxCollider& a, const BoxCollider& b) {
    return a.id() < b.id() ? std::pair{a.id(), b.id()} : std::pair{b.id(), a.id()};
}
}  // namespace

void Physics::rebuild(const std::vector<std::shared_ptr<Component>>& components) {
    bodies_.clear();
    colliders_.clear();
    activitySeen_ = ~uint64_t{0};
    // Indices into the new list: the sweep is built again at the next step.
    swept_.assign(1, SIZE_MAX);
    sweep_.clear();
    for (const auto& c : components) {
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) bodies_.push_back(rb);
        if (auto* bc = dynamic_cast<BoxCollider*>(c.get())) {
            auto rb = bc->attachedRigidbody();
            colliders_.push_back(
                {bc, rb.getOrNull(), rb ? rb->gameObject().getOrNull() : nullptr, bc->objectOrNull()});
        }
    }
}

void Physics::insertCollider(size_t at, BoxCollider& collider) {
    auto rb = collider.attachedRigidbody();
    SceneObject* object = collider.objectOrNull();
    colliders_.insert(colliders_.begin() + static_cast<std::ptrdiff_t>(at),
                      {&collider, rb.getOrNull(), rb ? rb->gameObject().getOrNull() : nullptr, object});
    // The index lists are sorted: the entries that move up are at their ends.
    auto shift = [at](std::vector<size_t>& list) {
        size_t k = list.size();
        for (; k > 0 && list[k - 1] >= at; --k) ++list[k - 1];
        return k;
    };
    const size_t k = shift(active_);
    if (object && object->activeInHierarchy())
        active_.insert(active_.begin() + static_cast<std::ptrdiff_t>(k), at);
    // A sweep still to be built holds no index (its one entry is SIZE_MAX).
    if (!(swept_.size() == 1 && swept_[0] == SIZE_MAX)) {
        shift(swept_);
        for (Bound& b : sweep_)
            if (b.entry >= at) ++b.entry;
    }
}

void Physics::injectContact(Ref<BoxCollider> self, Ref<BoxCollider> other) {
    injected_.emplace_back(std::move(self), std::move(other));
}

void Physics::step(float dt, uint64_t activity, Dispatcher& dispatcher) {
    for (Rigidbody* rb : bodies_) {
        SceneObject* o = rb->objectOrNull();
        if (!o || rb->isKinematic || !o->activeInHierarchy()) continue;
        o->setPosition(o->position() + rb->velocity * dt);
        if (rb->yawRate != 0.0f)
            o->setRotation(glm::angleAxis(glm::radians(rb->yawRate * dt), glm::vec3(0, 1, 0)) * o->rotation());
    }

    // Pairs overlapping now: one side on a rigid body, one side a trigger, not both on the same body.
    now_.clear();
    began_.clear();
    // Most of a level scene's boxes sit under switched-off level roots: which objects are active is read
    // again only after something was switched, and the enabled flags of those every step.
    if (activity != activitySeen_) {
        activitySeen_ = activity;
        active_.clear();
        for (size_t i = 0; i < colliders_.size(); ++i) {
            auto* o = colliders_[i].object;
            if (o && o->activeInHierarchy()) active_.push_back(i);
        }
    }
    takingPart_.clear();
    for (size_t i : active_)
        if (colliders_[i].collider->enabled && colliders_[i].object->activeInHierarchy())
            takingPart_.push_back(i);
    if (takingPart_ != swept_) {
        swept_ = takingPart_;
        chooseAxis();
    } else {
        refreshBounds();
        sortSweep();
    }
    findPairs();
    // The pairs begin in the order a plain double loop over the boxes in play would find them.
    std::sort(began_.begin(), began_.end());
    std::sort(now_.begin(), now_.end());
    overlapped_ = now_;
    touching_.swap(now_);

    // Injected contacts begin regardless of where the boxes are; a real overlap of the same pair then
    // does not begin a second time.
    auto injected = std::move(injected_);
    injected_.clear();
    for (auto& [self, other] : injected) {
        BoxCollider* s = self.getOrNull();
        BoxCollider* o = other.getOrNull();
        if (!s || !o) continue;
        auto k = key(*s, *o);
        if (!std::binary_search(touching_.begin(), touching_.end(), k))
            touching_.insert(std::lower_bound(touching_.begin(), touching_.end(), k), k);
        auto srb = s->attachedRigidbody();
        auto orb = o->attachedRigidbody();
        deliver({s, srb.getOrNull(), srb ? srb->gameObject().getOrNull() : nullptr, s->objectOrNull()},
                {o, orb.getOrNull(), orb ? orb->gameObject().getOrNull() : nullptr, o->objectOrNull()},
                dispatcher);
    }

    for (auto [i, j] : began_) {
        Entry a = colliders_[i], b = colliders_[j];
        if (a.collider->participates() && b.collider->participates()) deliver(a, b, dispatcher);
    }
}

void Physics::refreshBounds() {
    const int cross = 2 - axis_;
    for (Bound& b : sweep_) {
        const Entry& e = colliders_[b.entry];
        const BoxCollider& c = *e.collider;
        const uint64_t version = e.object->worldVersion();
        b.unchanged = b.seen && b.version == version && b.trigger == c.isTrigger &&
                      sameBits(b.size, c.size) && sameBits(b.center, c.center);
        if (b.unchanged) continue;  // its reach too is what it was
        glm::vec3 p;
        glm::quat q;
        e.object->worldTransform(p, q);
        b.seen = true;
        b.version = version;
        b.size = c.size;
        b.center = c.center;
        // A little slack over the exact test's sphere, so rounding can never drop a pair it would pass.
        const float r = (glm::length(c.size) * 0.5f + glm::length(c.center)) * 1.001f + 1e-3f;
        b.lo = p[axis_] - r;
        b.hi = p[axis_] + r;
        b.crossLo = p[cross] - r;
        b.crossHi = p[cross] + r;
        b.trigger = c.isTrigger;
    }
}

void Physics::sortSweep() {
    // Insertion sort on the low ends: nearly sorted from the last step.
    for (size_t i = 1; i < sweep_.size(); ++i) {
        Bound b = sweep_[i];
        size_t j = i;
        for (; j > 0 && sweep_[j - 1].lo > b.lo; --j) sweep_[j] = sweep_[j - 1];
        sweep_[j] = b;
    }
}

void Physics::buildSweep(int axis) {
    axis_ = axis;
    sweep_.clear();
    for (size_t i : swept_) {
        Bound b{};
        b.entry = static_cast<uint32_t>(i);
        b.body = colliders_[i].body != nullptr;
        b.id = colliders_[i].collider->id();
        sweep_.push_back(b);
    }
    refreshBounds();
    std::sort(sweep_.begin(), sweep_.end(), [](const Bound& a, const Bound& b) { return a.lo < b.lo; });
}

void Physics::chooseAxis() {
    // The sweep runs along whichever ground axis separates the boxes better now; a level's scenery spreads
    // along the road (z) and beside it (x), so either can be the better one.
    size_t best = SIZE_MAX;
    int bestAxis = 0;
    for (int axis : {0, 2}) {
        buildSweep(axis);
        size_t overlapping = 0;
        for (size_t i = 0; i < sweep_.size(); ++i)
            for (size_t j = i + 1; j < sweep_.size() && sweep_[j].lo <= sweep_[i].hi; ++j) ++overlapping;
        if (overlapping < best) {
            best = overlapping;
            bestAxis = axis;
        }
    }
    if (axis_ != bestAxis) buildSweep(bestAxis);
    layStrips();
}

void Physics::findPairs() {
    if (!fillStrips()) {
        // The plain sweep, for boxes the strips cannot hold (a reach not finite, or too wide to deal).
        const size_t n = sweep_.size();
        for (size_t s = 0; s < n; ++s)
            for (size_t t = s + 1; t < n && sweep_[t].lo <= sweep_[s].hi; ++t) consider(sweep_[s], sweep_[t]);
        return;
    }
    // The same sweep strip by strip: a pair in several strips is taken in the one where the overlap of
    // their cross reaches begins (that strip is in both boxes' range), so exactly the same pairs are seen.
    for (uint32_t s = 0; s + 1 < stripStart_.size(); ++s) {
        const uint32_t end = stripStart_[s + 1];
        for (uint32_t u = stripStart_[s]; u < end; ++u) {
            const StripEntry& x = strips_[u];
            for (uint32_t v = u + 1; v < end && strips_[v].lo <= x.hi; ++v) {
                const StripEntry& y = strips_[v];
                if (y.crossLo > x.crossHi || x.crossLo > y.crossHi) continue;
                if (stripIndex(std::max(x.crossLo, y.crossLo)) != s) continue;
                consider(sweep_[x.bound], sweep_[y.bound]);
            }
        }
    }
}

uint32_t Physics::stripIndex(float cross) const {
    // Monotonic in `cross` (the clamp included), so a box's strips are a range and the start of two
    // boxes' overlap falls inside both ranges.
    return static_cast<uint32_t>(std::clamp((cross - stripBase_) * stripScale_, 0.0f, stripLast_));
}

void Physics::layStrips() {
    // Laid out when the boxes in play change, from where they are then: strips about twice a box's mean
    // reach wide, so most boxes sit in one or two, at most 256 of them. Boxes that move out later sit in
    // the end strips, which only costs time.
    stripLast_ = -1.0f;
    const size_t n = sweep_.size();
    if (n < 32) return;  // a window over a few boxes is cheaper than dealing them
    float lo = sweep_[0].crossLo, hi = sweep_[0].crossHi;
    double reach = 0.0;
    for (const Bound& b : sweep_) {
        if (!std::isfinite(b.crossLo) || !std::isfinite(b.crossHi)) return;
        lo = std::min(lo, b.crossLo);
        hi = std::max(hi, b.crossHi);
        reach += static_cast<double>(b.crossHi) - static_cast<double>(b.crossLo);
    }
    const float width = std::max(static_cast<float>(2.0 * reach / static_cast<double>(n)), (hi - lo) / 256.0f);
    if (!std::isfinite(width) || !(width > 0.0f)) return;
    stripBase_ = lo;
    stripScale_ = 1.0f / width;
    stripLast_ = std::min(std::floor((hi - lo) * stripScale_), 256.0f);
}

bool Physics::fillStrips() {
    if (stripLast_ < 0.0f) return false;
    const size_t n = sweep_.size();
    const auto count = static_cast<uint32_t>(stripLast_) + 1;
    stripStart_.assign(count + 1, 0);
    stripOf_.resize(2 * n);
    size_t total = 0;
    for (size_t k = 0; k < n; ++k) {
        const Bound& b = sweep_[k];
        if (!std::isfinite(b.lo) || !std::isfinite(b.hi) || !std::isfinite(b.crossLo) ||
            !std::isfinite(b.crossHi))
            return false;
        const uint32_t first = stripIndex(b.crossLo), last = stripIndex(b.crossHi);
        stripOf_[2 * k] = first;
        stripOf_[2 * k + 1] = last;
        for (uint32_t s = first; s <= last; ++s) ++stripStart_[s + 1];
        total += last - first + 1;
    }
    if (total > 4 * n) return false;  // reaches far wider than the strips: the plain sweep does as well
    for (uint32_t s = 0; s < count; ++s) stripStart_[s + 1] += stripStart_[s];
    // Dealt in sweep order, so each strip stays sorted along the sweep.
    stripFill_.assign(stripStart_.begin(), stripStart_.end() - 1);
    strips_.resize(total);
    for (size_t k = 0; k < n; ++k) {
        const Bound& b = sweep_[k];
        const StripEntry e{b.lo, b.hi, b.crossLo, b.crossHi, static_cast<uint32_t>(k)};
        for (uint32_t s = stripOf_[2 * k]; s <= stripOf_[2 * k + 1]; ++s) strips_[stripFill_[s]++] = e;
    }
    return true;
}

void Physics::consider(const Bound& x, const Bound& y) {
    // Pairs overlapping now: one side on a rigid body, one side a trigger, not both on the same body.
    if (!x.trigger && !y.trigger) return;
    if (!x.body && !y.body) return;
    if (y.crossLo > x.crossHi || x.crossLo > y.crossHi) return;
    // The body side first; of two bodies, the lower index (as the double loop sees the pair).
    size_t i = x.entry, j = y.entry;
    if (!x.body || (y.body && j < i)) std::swap(i, j);
    const Entry& a = colliders_[i];
    const Entry& b = colliders_[j];
    if (b.body == a.body) return;
    const std::pair<uint64_t, uint64_t> k = x.id < y.id ? std::pair{x.id, y.id} : std::pair{y.id, x.id};
    const bool overlapping = x.unchanged && y.unchanged
                                 ? std::binary_search(overlapped_.begin(), overlapped_.end(), k)
                                 : a.collider->overlaps(*b.collider);
    if (!overlapping) return;
    now_.push_back(k);
    if (!std::binary_search(touching_.begin(), touching_.end(), k)) began_.emplace_back(i, j);
}

void Physics::tell(SceneObject& object, BoxCollider& other, Dispatcher& dispatcher) {
    auto keep = object.shared_from_this();
    const auto& comps = object.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        auto c = comps[i];
        if (c->awoken) dispatcher.run(*c, "onTriggerEnter", [&] { c->onTriggerEnter(other); });
    }
}

void Physics::deliver(const Entry& a, const Entry& b, Dispatcher& dispatcher) {
    // Both sides hear the contact, and so do the objects whose bodies the colliders belong to.
    auto ka = a.collider->shared_from_this();
    auto kb = b.collider->shared_from_this();
    SceneObject* ao = a.collider->gameObject().getOrNull();
    SceneObject* bo = b.collider->gameObject().getOrNull();
    if (ao) tell(*ao, *b.collider, dispatcher);
    if (a.bodyObject && a.bodyObject != ao) tell(*a.bodyObject, *b.collider, dispatcher);
    if (bo) tell(*bo, *a.collider, dispatcher);
    if (b.bodyObject && b.bodyObject != bo) tell(*b.bodyObject, *a.collider, dispatcher);
}

}  // namespace engine
