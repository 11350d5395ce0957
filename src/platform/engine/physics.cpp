#include "platform/engine/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/engine/box_collider.h"
#include "platform/engine/dispatcher.h"
#include "platform/engine/rigidbody.h"

namespace engine {
namespace {
std::pair<uint64_t, uint64_t> key(const BoxCollider& a, const BoxCollider& b) {
    return a.id() < b.id() ? std::pair{a.id(), b.id()} : std::pair{b.id(), a.id()};
}
}  // namespace

void Physics::rebuild(const std::vector<std::shared_ptr<Component>>& components) {
    bodies_.clear();
    colliders_.clear();
    activitySeen_ = ~uint64_t{0};
    // Indices into the new list: the boxes in play are laid out again at the next step.
    boundsStale_ = true;
    for (const auto& c : components) {
        // Both classes are final: the class tag tells, without a cast per component.
        if (c->type() == componentType<Rigidbody>()) bodies_.push_back(static_cast<Rigidbody*>(c.get()));
        if (c->type() == componentType<BoxCollider>()) {
            auto* bc = static_cast<BoxCollider*>(c.get());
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
    // The boxes in play keep their places; whether the new one joins them is read at the next step.
    shift(takingPart_);
    for (Bound& b : bounds_)
        if (b.entry >= at) ++b.entry;
    inPlayStale_ = true;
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
            o->setRotation(glm::angleAxis(glm::radians(rb->yawRate * dt), glm::vec3(0, 1, 0)) *
                           o->rotation());
    }

    // Pairs overlapping now: one side on a rigid body, one side a trigger, not both on the same body.
    now_.clear();
    began_.clear();
    // Most of a level scene's boxes sit under switched-off level roots: which objects are active is read
    // again only after something was switched, and which colliders are enabled after one was switched.
    if (activity != activitySeen_) {
        activitySeen_ = activity;
        active_.clear();
        for (size_t i = 0; i < colliders_.size(); ++i) {
            auto* o = colliders_[i].object;
            if (o && o->activeInHierarchy()) active_.push_back(i);
        }
        inPlayStale_ = true;
    }
    if (inPlayStale_ || enabledSeen_ != EnabledFlag::changes()) {
        inPlayStale_ = false;
        enabledSeen_ = EnabledFlag::changes();
        readInPlay();
    }
    if (boundsStale_) layOutBounds();
    refreshBounds();
    broad_.findPairs(candidates_);
    for (auto [a, b] : candidates_) consider(a, b);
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

void Physics::readInPlay() {
    // active_ is current here (read again after every switch of an object, kept in place on an insert).
    inPlay_.clear();
    for (size_t i : active_)
        if (colliders_[i].collider->enabled) inPlay_.push_back(i);
    if (inPlay_ == takingPart_) return;
    takingPart_.swap(inPlay_);
    boundsStale_ = true;
}

void Physics::layOutBounds() {
    boundsStale_ = false;
    bounds_.clear();
    bodyFlags_.clear();
    told_.clear();
    changed_.clear();
    sideBySide_ = true;
    for (size_t i : takingPart_) {
        SceneObject* o = colliders_[i].object;
        const auto k = static_cast<uint32_t>(bounds_.size());
        if (k == 0 || bounds_[k - 1].object != o) {
            // A slot below k that holds this object is one of its boxes earlier in this set, apart.
            if (o->boxSlot_ < k && bounds_[o->boxSlot_].object == o) sideBySide_ = false;
            o->boxSlot_ = k;
        }
        Bound b{};
        b.object = o;
        b.collider = colliders_[i].collider;
        b.entry = static_cast<uint32_t>(i);
        b.body = colliders_[i].body != nullptr;
        b.id = colliders_[i].collider->id();
        bounds_.push_back(b);
        bodyFlags_.push_back(b.body);
    }
    boxes_.resize(bounds_.size());
    // Each holds a box at most once: room for all of them now, so no step of this set allocates.
    told_.reserve(bounds_.size());
    looked_.reserve(bounds_.size());
    changed_.reserve(bounds_.size());
    lookAtAll_ = true;
    broad_.reset(bodyFlags_);
}

bool Physics::looksAtAll() const {
    return lookAtAll_ || shapesSeen_ != BoxCollider::shapeChanges();
}

void Physics::refreshBounds() {
    const bool all = looksAtAll();
    lookAtAll_ = !sideBySide_;
    shapesSeen_ = BoxCollider::shapeChanges();
    // What changed at the last step and was not told moved since is unchanged now.
    for (uint32_t k : changed_) bounds_[k].unchanged = true;
    changed_.clear();
    const auto n = static_cast<uint32_t>(bounds_.size());
    if (all) {
        for (uint32_t k = 0; k < n; ++k) refreshBound(k);
    } else {
        for (uint32_t slot : told_) {
            const SceneObject* o = bounds_[slot].object;
            for (uint32_t k = slot; k < n && bounds_[k].object == o; ++k) {
                if (bounds_[k].looked) continue;
                bounds_[k].looked = true;
                looked_.push_back(k);
                refreshBound(k);
            }
        }
        for (uint32_t k : looked_) bounds_[k].looked = false;
        looked_.clear();
    }
    for (uint32_t slot : told_) bounds_[slot].told = false;
    told_.clear();
}

void Physics::refreshBound(uint32_t k) {
    Bound& b = bounds_[k];
    const BoxCollider& c = *b.collider;
    const uint64_t version = b.object->worldVersion();
    const glm::vec3 size = c.size(), center = c.center();
    // Equal to the bit (so -0 and +0 differ).
    const bool sameShape = b.seen && std::memcmp(&b.center, &center, sizeof(glm::vec3)) == 0 &&
                           std::memcmp(&b.size, &size, sizeof(glm::vec3)) == 0;
    b.unchanged = sameShape && b.version == version && b.trigger == c.isTrigger();
    if (b.unchanged) return;  // its reach and its box too are what they were
    changed_.push_back(k);
    if (!sameShape) {
        // A little slack over the exact test's sphere, so rounding can never drop a pair it would pass.
        b.radius = (glm::length(size) * 0.5f + glm::length(center)) * 1.001f + 1e-3f;
        b.size = size;
        b.center = center;
    }
    glm::vec3 p;
    glm::quat q;
    b.object->worldTransform(p, q);
    b.seen = true;
    b.version = version;
    b.trigger = c.isTrigger();
    b.placed = false;  // placed in the world when a pair first needs the exact test
    const float r = b.radius;
    broad_.place(k, {p.x - r, p.x + r, p.z - r, p.z + r});
}

const WorldBox& Physics::placed(uint32_t k) {
    Bound& b = bounds_[k];
    if (!b.placed) {
        glm::vec3 p;
        glm::quat q;
        b.object->worldTransform(p, q);
        boxes_[k] = placeBox(b.center, b.size, p, q);
        b.placed = true;
    }
    return boxes_[k];
}

void Physics::consider(uint32_t xk, uint32_t yk) {
    const Bound& x = bounds_[xk];
    const Bound& y = bounds_[yk];
    // Pairs overlapping now: one side on a rigid body, one side a trigger, not both on the same body.
    if (!x.trigger && !y.trigger) return;
    if (!x.body && !y.body) return;
    // The body side first; of two bodies, the lower index (as the double loop sees the pair).
    size_t i = x.entry, j = y.entry;
    uint32_t ik = xk, jk = yk;
    if (!x.body || (y.body && j < i)) {
        std::swap(i, j);
        std::swap(ik, jk);
    }
    if (colliders_[j].body == colliders_[i].body) return;
    const std::pair<uint64_t, uint64_t> k = x.id < y.id ? std::pair{x.id, y.id} : std::pair{y.id, x.id};
    const bool overlapping = x.unchanged && y.unchanged
                                 ? std::binary_search(overlapped_.begin(), overlapped_.end(), k)
                                 : boxesOverlap(placed(ik), placed(jk));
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
