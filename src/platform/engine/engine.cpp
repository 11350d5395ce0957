#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/component.h"
#include "platform/engine/engine_assert.h"
#include "platform/engine/full_screen_panel.h"
#include "platform/engine/rigidbody.h"

namespace engine {
namespace {

void collect(const SceneObject& o, std::vector<std::shared_ptr<Component>>& out) {
    for (const auto& c : o.components()) out.push_back(c);
    for (const auto& child : o.children()) collect(*child, out);
}

// The first component of the subtree in scene order (the object's own, then its children's, depth first).
const Component* firstIn(const SceneObject& o) {
    if (!o.components().empty()) return o.components().front().get();
    for (const auto& child : o.children())
        if (const Component* c = firstIn(*child)) return c;
    return nullptr;
}
}  // namespace

Engine::Engine(std::unique_ptr<SettingsStore> store)
    : store_(std::move(store)), scenes_(*this), app_(trace_), previous_(current_) {
    current_ = this;
}

Engine::~Engine() {
    // Components may still look up the engine while they are torn down.
    updateList_.clear();
    buttons_.clear();
    panels_.clear();
    components_.clear();
    physics_.rebuild(components_);
    current_ = previous_;
}

void Engine::noEngine() {
    throw std::logic_error("no engine is running");
}

void Engine::setTimeScale(float scale) {
    BUSGAME_ASSERT(std::isfinite(scale) && scale >= 0.0f, "the time scale is a finite number, not negative");
    timeScale_ = scale;
    if (trace_.active()) trace_.emit("timescale", {{"value", scale}});
}

void Engine::setVolume(float v) {
    volume_ = v;
    if (trace_.active()) trace_.emit("volume", {{"value", v}});
}

void Engine::setInt(std::string_view key, int32_t value) {
    const bool saved = store_->setInt(key, value);
    if (!saved) ++unsavedWrites_;
    if (!trace_.active()) return;
    if (saved)
        trace_.emit("store", {{"key", key}, {"value", value}});
    else
        trace_.emit("store", {{"key", key}, {"value", value}, {"ok", false}});
}

// Writes that did not reach the save are tried again with the next write, and every few seconds while any
// waits, so a save that takes writes again gets them without the game writing. Nothing in the game sees it.
void Engine::retrySaveNowAndThen() {
    constexpr double kRetrySeconds = 2.0;
    if (realTime_ < nextSaveRetry_ || store_->pendingWrites() == 0) return;
    store_->retryPending();
    nextSaveRetry_ = realTime_ + kRetrySeconds;
}

void Engine::dropDeadComponents() {
    ++worldVersion_;
    updateList_.clear();
    buttons_.clear();
    panels_.clear();
    readyList_.clear();
    readyIndex_.clear();
    readyCount_ = 0;
    ++changes_;
    components_.clear();
    physics_.rebuild(components_);
    // Their delayed calls and sequences go now rather than when they would have fallen due.
    scheduler_.prune();
    structureDirty_ = true;
}

void Engine::rebuildUpdateList() {
    if (!structureDirty_) return;
    structureDirty_ = false;
    updateList_.clear();
    buttons_.clear();
    panels_.clear();
    components_.clear();
    ++changes_;
    scenes_.forEachRoot([&](SceneObject& root) { collect(root, components_); });
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        c->listIndex = static_cast<uint32_t>(i);
        if (c->overridesUpdate) updateList_.push_back(c);
        if (c->type() == componentType<Button>()) buttons_.push_back(static_cast<Button*>(c));
        if (c->type() == componentType<FullScreenPanel>())
            panels_.push_back(static_cast<FullScreenPanel*>(c));
    }
    physics_.rebuild(components_);
    startFrom_ = 0;
}

const Component* Engine::firstComponentAfter(const SceneObject& object) const {
    // Past the object's own components: its children's, then those of what follows it and each of its
    // parents among their siblings, then the roots after its root.
    for (const auto& child : object.children_)
        if (const Component* c = firstIn(*child)) return c;
    const SceneObject* o = &object;
    for (; o->parent_; o = o->parent_) {
        const auto& siblings = o->parent_->children_;
        size_t i = siblings.size();
        while (i > 0 && siblings[i - 1].get() != o) --i;
        for (; i < siblings.size(); ++i)
            if (const Component* c = firstIn(*siblings[i])) return c;
    }
    const Component* found = nullptr;
    bool past = false;
    scenes_.forEachRoot([&](const SceneObject& root) {
        if (found) return;
        if (past) found = firstIn(root);
        past = past || &root == o;
    });
    return found;
}

void Engine::componentAdded(const std::shared_ptr<Component>& c, const SceneObject& object) {
    ++worldVersion_;
    if (structureDirty_) return;
    // A body changes which body the colliders under it belong to: that takes the rebuild.
    if (inTick_ || c->type() == componentType<Rigidbody>()) {
        structureDirty_ = true;
        return;
    }
    // The new component is its object's last: it goes before the first component after the object in
    // scene order, found from the end of the list (a probe or a spawned object sits near it).
    size_t at = components_.size();
    if (const Component* next = firstComponentAfter(object)) {
        while (at > 0 && components_[at - 1].get() != next) --at;
        if (at == 0) {
            structureDirty_ = true;
            return;
        }
        --at;
    }
    size_t updatingAfter = 0, collidersAfter = 0, buttonsAfter = 0, panelsAfter = 0;
    for (size_t i = at; i < components_.size(); ++i) {
        Component* d = components_[i].get();
        d->listIndex = static_cast<uint32_t>(i + 1);
        updatingAfter += d->overridesUpdate;
        collidersAfter += d->type() == componentType<BoxCollider>();
        buttonsAfter += d->type() == componentType<Button>();
        panelsAfter += d->type() == componentType<FullScreenPanel>();
    }
    c->listIndex = static_cast<uint32_t>(at);
    components_.insert(components_.begin() + static_cast<std::ptrdiff_t>(at), c);
    if (c->overridesUpdate) {
        updateList_.insert(updateList_.end() - static_cast<std::ptrdiff_t>(updatingAfter), c.get());
        ++changes_;  // the ready list's positions moved
    }
    if (c->type() == componentType<Button>())
        buttons_.insert(buttons_.end() - static_cast<std::ptrdiff_t>(buttonsAfter),
                        static_cast<Button*>(c.get()));
    if (c->type() == componentType<FullScreenPanel>())
        panels_.insert(panels_.end() - static_cast<std::ptrdiff_t>(panelsAfter),
                       static_cast<FullScreenPanel*>(c.get()));
    if (c->type() == componentType<BoxCollider>())
        physics_.insertCollider(physics_.colliders_.size() - collidersAfter, static_cast<BoxCollider&>(*c));
}

namespace {
// Depth first from `o`, skipping what is inactive: whether an object carrying a full-screen panel comes
// after `target` (`passed` is set once the search meets it).
bool panelAfter(const SceneObject& o, const SceneObject& target, bool& passed) {
    if (!o.activeInHierarchy()) return false;
    if (&o == &target)
        passed = true;
    else if (passed && o.componentOrNull<FullScreenPanel>())
        return true;
    for (const auto& child : o.children())
        if (panelAfter(*child, target, passed)) return true;
    return false;
}
}  // namespace

bool Engine::covers(const Button& button) const {
    const SceneObject* object = button.objectOrNull();
    if (!object) return false;
    if (!structureDirty_) {
        // Scene order is depth first: a panel after the button is drawn over it, and the button's own
        // ancestors all come before it.
        for (const FullScreenPanel* p : panels_) {
            if (p->listIndex <= button.listIndex) continue;
            const SceneObject* panel = p->objectOrNull();
            if (panel && panel != object && panel->activeInHierarchy()) return true;
        }
        return false;
    }
    // A change of the components waits for the rebuild: the tree is searched, as a press then does.
    bool passed = false, found = false;
    scenes_.forEachRoot([&](const SceneObject& root) {
        if (!found) found = panelAfter(root, *object, passed);
    });
    return found;
}

void Engine::startPending() {
    rebuildUpdateList();
    // Only a frame after a component was created or switched on has anything to start.
    if (!startsPending_) return;
    startsPending_ = false;
    // A start may add components; those start on the next frame, before their first update. The pass
    // begins where the first component woken since the last one sits, or one that pass left unstarted.
    const size_t from = startFrom_;
    startFrom_ = SIZE_MAX;
    size_t left = SIZE_MAX;
    size_t n = components_.size();
    for (size_t i = from; i < n && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->started || !c->awoken) continue;
        auto* o = c->objectOrNull();
        if (!o || !o->activeInHierarchy()) {
            if (left == SIZE_MAX) left = i;
            continue;
        }
        auto keep = components_[i];
        c->started = true;
        ++changes_;
        dispatcher_.run(*c, "start", [&] { c->start(); });
    }
    startFrom_ = std::min(startFrom_, left);
}

namespace {
constexpr size_t kPrefetchAhead = 8;

bool ready(const Component& c) {
    if (!c.hasStarted()) return false;
    auto* o = c.objectOrNull();
    return o && o->activeInHierarchy() && !o->markedForDestruction();
}
}  // namespace

void Engine::rebuildReadyList() {
    readyList_.clear();
    readyIndex_.clear();
    for (size_t i = 0; i < updateList_.size(); ++i) {
        if (!ready(*updateList_[i])) continue;
        readyList_.push_back(updateList_[i]);
        readyIndex_.push_back(i);
    }
    readyCount_ = readyList_.size();
    // Room past the end for the loop's look-ahead.
    readyList_.resize(readyCount_ + kPrefetchAhead, nullptr);
    readyAt_ = changes_;
}

void Engine::updateAll() {
    rebuildUpdateList();
    if (readyAt_ != changes_) rebuildReadyList();
    const uint64_t at = changes_;
    const size_t n = updateList_.size();
    for (size_t i = 0; i < readyCount_; ++i) {
        Component* c = readyList_[i];
        // The components lie wherever the heap put them: ask for one a few calls ahead of its turn.
        __builtin_prefetch(readyList_[i + kPrefetchAhead]);
        dispatcher_.run(*c, "update", [&] { c->update(); });
        if (changes_ == at) continue;
        // That update switched, started or destroyed something: the rest of the pass goes down the whole
        // list and checks each component as it comes, as if there were no ready list.
        if (i >= readyIndex_.size()) break;
        for (size_t j = readyIndex_[i] + 1; j < n && j < updateList_.size(); ++j) {
            Component* d = updateList_[j];
            if (ready(*d)) dispatcher_.run(*d, "update", [&] { d->update(); });
        }
        break;
    }
}

void Engine::destroyMarked() {
    if (!destroyPending_) return;
    destroyPending_ = false;
    scenes_.dropDestroyedRoots();
    scenes_.forEachRoot([&](SceneObject& r) { r.detachChildMarked(); });
    dropDeadComponents();
}

void Engine::tick(double realSeconds) {
    BUSGAME_ASSERT(std::isfinite(realSeconds) && realSeconds >= 0.0,
                   "a frame lasts a finite, non-negative time");
    ++frame_;
    inTick_ = true;
    // 1. clocks
    unscaledDeltaTime_ = static_cast<float>(realSeconds);
    realTime_ += realSeconds;
    deltaTime_ = static_cast<float>(realSeconds * timeScale_);
    time_ += realSeconds * timeScale_;
    // 2. scene loads
    scenes_.advance();
    // 3. starts
    startPending();
    // 4. input
    input_.deliver(*this);
    // 5. physics
    rebuildUpdateList();
    physics_.step(deltaTime_, activity_, dispatcher_);
    // 6. updates
    updateAll();
    // 7. delayed calls and sequences
    scheduler_.runDue(time_, realTime_, frame_, dispatcher_);
    // 8. SDK callbacks
    for (size_t i = 0; i < pumps_.size(); ++i) pumps_[i]();
    // 9. destruction
    destroyMarked();
    retrySaveNowAndThen();
    inTick_ = false;
#ifdef BUSGAME_VALIDATE
    abortOnBrokenStructure();
#endif
}

}  // namespace engine
