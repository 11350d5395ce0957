// The engine's structural invariants, checked from outside the frame loop's hot paths. Everything here
// reads; nothing repairs. A finding is an engine bug, never a failing step of the game.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/full_screen_panel.h"
#include "platform/engine/rigidbody.h"

namespace engine {
namespace {

std::string describe(const SceneObject& o) {
    return "'" + o.name() + "' (#" + std::to_string(o.id()) + ")";
}

std::string describe(const Component& c) {
    const SceneObject* o = c.objectOrNull();
    return c.typeName() + " (#" + std::to_string(c.id()) + ") on " +
           (o ? describe(*o) : std::string("no object"));
}

// Whether the object is in the live world now: live, nothing up to its root marked for destruction, and
// that root one of the manager's roots.
template <class ForEachRoot>
bool inWorld(const SceneObject& object, ForEachRoot&& forEachRoot) {
    if (!object.live()) return false;
    const SceneObject* o = &object;
    // Bounded, so parent links broken into a cycle end in a finding of the tree walk rather than a hang.
    for (int hops = 0;; ++hops) {
        if (hops > 100000 || o->markedForDestruction()) return false;
        Ref<SceneObject> up = o->parent();
        if (!up) break;
        o = up.getOrNull();
    }
    bool found = false;
    forEachRoot([&](const SceneObject& root) { found = found || &root == o; });
    return found;
}

}  // namespace

// The checks need the private state of the engine's parts; Engine is their friend, this is its member.
std::vector<std::string> Engine::validate() const {
    std::vector<std::string> problems;
    auto report = [&](std::string line) { problems.push_back(std::move(line)); };

    // The tree: parent links, cached active-in-hierarchy flags, live flags, components pointing back at
    // their object. The components met on the way, in scene order, are what the component list must hold:
    // `met` counts them, `listed` stays true while each was the component list's next entry.
    size_t met = 0;
    bool listed = true;
    auto walk = [&](auto& self, const SceneObject& o, const SceneObject* parent) -> void {
        if (o.parent_ != parent)
            report(describe(o) + " links to " + (o.parent_ ? describe(*o.parent_) : "no parent") +
                   " but sits under " + (parent ? describe(*parent) : "the scene's roots"));
        bool expected = o.activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
        if (o.activeInHierarchy_ != expected)
            report(describe(o) + " caches activeInHierarchy " + (o.activeInHierarchy_ ? "true" : "false") +
                   " but its own flag and its parents' give " + (expected ? "true" : "false"));
        if (!o.live_) report(describe(o) + " is in the world but not live");
        if (o.destroyed_) report(describe(o) + " is marked for destruction after the destruction step");
        for (const auto& c : o.components_) {
            if (c->objectOrNull() != &o) report(describe(*c) + " sits on " + describe(o));
            if (c->started && !c->awoken) report(describe(*c) + " started without being created");
            if (c->enabledNotified && !c->awoken) report(describe(*c) + " was enabled without being created");
            listed = listed && met < components_.size() && components_[met].get() == c.get();
            ++met;
        }
        for (const auto& child : o.children_) self(self, *child, &o);
    };
    scenes_.forEachRoot([&](const SceneObject& root) { walk(walk, root, nullptr); });

    // The component list is the world's components in scene order, unless a change is waiting for the
    // rebuild.
    if (!structureDirty_ && !(listed && met == components_.size()))
        report("the component list (" + std::to_string(components_.size()) +
               ") is not the world's components in scene order (" + std::to_string(met) +
               ") and no rebuild is due");

    // The update list is the component list's entries with an update() of their own, in the same order.
    // The list holds raw pointers: an entry outside the component list may point at freed memory.
    {
        size_t u = 0;
        for (size_t i = 0; i < components_.size() && u <= updateList_.size(); ++i) {
            if (!components_[i]->overridesUpdate) continue;
            if (u == updateList_.size() || updateList_[u] != components_[i].get()) {
                u = updateList_.size() + 1;
                break;
            }
            ++u;
        }
        if (u != updateList_.size()) {
            std::vector<const Component*> all;
            for (const auto& c : components_) all.push_back(c.get());
            size_t outside = 0;
            for (const Component* c : updateList_)
                if (std::find(all.begin(), all.end(), c) == all.end()) ++outside;
            report("the update list (" + std::to_string(updateList_.size()) +
                   " entries) is not the updating components of the component list in order; " +
                   std::to_string(outside) + " of its entries are not in the component list");
        }
    }

    // The button list is the component list's buttons in the same order: a press takes the first of it.
    if (!structureDirty_) {
        std::vector<const Button*> buttons;
        for (const auto& c : components_)
            if (auto* b = dynamic_cast<const Button*>(c.get())) buttons.push_back(b);
        if (!std::equal(buttons.begin(), buttons.end(), buttons_.begin(), buttons_.end()))
            report("the button list (" + std::to_string(buttons_.size()) +
                   " entries) is not the buttons of the component list in order (" +
                   std::to_string(buttons.size()) + ")");
        // Likewise the full-screen panels, whose places in it say which buttons they cover.
        std::vector<const FullScreenPanel*> panels;
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<const FullScreenPanel*>(c.get())) panels.push_back(p);
        if (!std::equal(panels.begin(), panels.end(), panels_.begin(), panels_.end()))
            report("the full-screen panel list (" + std::to_string(panels_.size()) +
                   " entries) is not the panels of the component list in order (" +
                   std::to_string(panels.size()) + ")");
    }

    // Delayed calls and sequences belong to components of the live world: those of a destroyed owner go
    // with it, not when they would fall due.
    scheduler_.forEachOwner([&](std::string_view what, std::string_view name, const Component* c) {
        const SceneObject* o = c ? c->objectOrNull() : nullptr;
        if (!c)
            report(std::string(what) + " '" + std::string(name) + "' is left for a destroyed component");
        else if (!o || !inWorld(*o, [&](auto&& f) { scenes_.forEachRoot(f); }))
            report(std::string(what) + " '" + std::string(name) + "' is left for " + describe(*c) +
                   ", which has left the world");
    });
    if (!scheduler_.deferred_.empty() || !scheduler_.adopted_.empty())
        report("the scheduler holds calls or sequences set aside by a pass that has ended");

    // The physics' lists are the component list's bodies and colliders, and its active set (when it has
    // read the current activity) the colliders whose object is active in the hierarchy.
    {
        std::vector<const BoxCollider*> colliders;
        std::vector<const Rigidbody*> bodies;
        for (const auto& c : components_) {
            if (auto* bc = dynamic_cast<const BoxCollider*>(c.get())) colliders.push_back(bc);
            if (auto* rb = dynamic_cast<const Rigidbody*>(c.get())) bodies.push_back(rb);
        }
        bool same =
            colliders.size() == physics_.colliders_.size() && bodies.size() == physics_.bodies_.size();
        for (size_t i = 0; same && i < colliders.size(); ++i)
            same = physics_.colliders_[i].collider == colliders[i];
        for (size_t i = 0; same && i < bodies.size(); ++i) same = physics_.bodies_[i] == bodies[i];
        if (!same) {
            report("the physics' bodies and colliders (" + std::to_string(physics_.bodies_.size()) + ", " +
                   std::to_string(physics_.colliders_.size()) + ") are not the component list's (" +
                   std::to_string(bodies.size()) + ", " + std::to_string(colliders.size()) + ")");
        } else if (physics_.activitySeen_ == activity_) {
            size_t a = 0;
            for (size_t i = 0; i < colliders.size(); ++i) {
                const SceneObject* o = colliders[i]->objectOrNull();
                bool active = o && o->activeInHierarchy();
                bool inSet = a < physics_.active_.size() && physics_.active_[a] == i;
                if (inSet) ++a;
                if (active != inSet)
                    report(describe(*colliders[i]) +
                           (active ? " is active but missing from" : " is inactive but in") +
                           " the physics' active set");
            }
            if (a != physics_.active_.size())
                report("the physics' active set holds entries out of order or out of range");
        }
        // The boxes in play as laid out: each object carries its first box's slot, and one whose world
        // transform changed since the physics last looked has told it (it looks at no other box), unless
        // every box is to be looked at anyway.
        const Physics& p = physics_;
        const bool lookAll = p.looksAtAll();
        for (uint32_t k = 0; same && !p.boundsStale_ && p.sideBySide_ && k < p.bounds_.size(); ++k) {
            const SceneObject* o = p.bounds_[k].object;
            if (o != p.colliders_[p.bounds_[k].entry].object) {
                report("the physics' box " + std::to_string(k) + " is not on its collider's object");
                break;
            }
            if (k > 0 && p.bounds_[k - 1].object == o) continue;
            if (o->boxSlot_ != k)
                report(describe(*o) + " has slot " + std::to_string(o->boxSlot_) +
                       " for its first box in play, " + std::to_string(k));
            else if (!lookAll && (o->worldStale_ || o->worldVersion_ != p.bounds_[k].version) &&
                     !p.bounds_[k].told)
                report(describe(*o) + " moved without telling the physics");
        }
    }
    return problems;
}

void Engine::abortOnBrokenStructure() const {
    auto problems = validate();
    if (problems.empty()) return;
    for (const auto& p : problems)
        std::fprintf(stderr, "busgame: engine validation, frame %llu: %s\n",
                     static_cast<unsigned long long>(frame_), p.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
