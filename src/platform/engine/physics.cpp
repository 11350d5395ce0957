#include "platform/engine/physics.h"

#include <algorithm>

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
    for (const auto& c : components) {
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) bodies_.push_back(rb);
        if (auto* bc = dynamic_cast<BoxCollider*>(c.get())) {
            auto rb = bc->attachedRigidbody();
            colliders_.push_back({bc, rb.getOrNull(), rb ? rb->gameObject().getOrNull() : nullptr});
        }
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
            auto* o = colliders_[i].collider->objectOrNull();
            if (o && o->activeInHierarchy()) active_.push_back(i);
        }
    }
    takingPart_.clear();
    for (size_t i : active_)
        if (colliders_[i].collider->participates()) takingPart_.push_back(i);
    for (size_t i : takingPart_) {
        const Entry& a = colliders_[i];
        if (!a.body) continue;
        for (size_t j : takingPart_) {
            const Entry& b = colliders_[j];
            if (i == j || b.body == a.body) continue;
            if (!a.collider->isTrigger && !b.collider->isTrigger) continue;
            if (b.body && j < i) continue;  // a pair of two bodies is seen once, from the lower index
            if (!a.collider->overlaps(*b.collider)) continue;
            auto k = key(*a.collider, *b.collider);
            now_.push_back(k);
            if (!std::binary_search(touching_.begin(), touching_.end(), k)) began_.emplace_back(i, j);
        }
    }
    std::sort(now_.begin(), now_.end());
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
        deliver({s, srb.getOrNull(), srb ? srb->gameObject().getOrNull() : nullptr},
                {o, orb.getOrNull(), orb ? orb->gameObject().getOrNull() : nullptr}, dispatcher);
    }

    for (auto [i, j] : began_) {
        Entry a = colliders_[i], b = colliders_[j];
        if (a.collider->participates() && b.collider->participates()) deliver(a, b, dispatcher);
    }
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
