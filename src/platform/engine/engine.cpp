#include "platform/engine/engine.h"

#include <cmath>
#include <stdexcept>

#include "platform/engine/component.h"
#include "platform/engine/engine_assert.h"

namespace engine {
namespace {

void collect(const SceneObject& o, std::vector<std::shared_ptr<Component>>& out) {
    for (const auto& c : o.components()) out.push_back(c);
    for (const auto& child : o.children()) collect(*child, out);
}
}  // namespace

Engine::Engine(std::unique_ptr<SettingsStore> store)
    : store_(std::move(store)), scenes_(*this), app_(trace_), previous_(current_) {
    current_ = this;
}

Engine::~Engine() {
    // Components may still look up the engine while they are torn down.
    updateList_.clear();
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

void Engine::dropDeadComponents() {
    updateList_.clear();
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
    components_.clear();
    ++changes_;
    scenes_.forEachRoot([&](SceneObject& root) { collect(root, components_); });
    for (const auto& c : components_)
        if (c->overridesUpdate) updateList_.push_back(c.get());
    physics_.rebuild(components_);
}

void Engine::startPending() {
    rebuildUpdateList();
    // Only a frame after a component was created or switched on has anything to start.
    if (!startsPending_) return;
    startsPending_ = false;
    // A start may add components; those start on the next frame, before their first update.
    size_t n = components_.size();
    for (size_t i = 0; i < n && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->started || !c->awoken) continue;
        auto* o = c->objectOrNull();
        if (!o || !o->activeInHierarchy()) continue;
        auto keep = components_[i];
        c->started = true;
        ++changes_;
        dispatcher_.run(*c, "start", [&] { c->start(); });
    }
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
    BUSGAME_ASSERT(std::isfinite(realSeconds) && realSeconds >= 0.0, "a frame lasts a finite, non-negative time");
    ++frame_;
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
#ifdef BUSGAME_VALIDATE
    abortOnBrokenStructure();
#endif
}

}  // namespace engine
