/*
 * Swaps one scene for another and searches the objects of the loaded one. A queued load moves
 * forward by one step per advance() call and ends in replaceWith(), which loadImmediately()
 * reaches directly. Both entry points check knows() first, because replaceWith() has let go of the
 * old scene by the time it looks the layout up. Searches visit the scene's roots before the
 * persistent ones and stop testing at the first match.
 */
#include "platform/engine/scene_manager.h"

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_assert.h"

namespace engine {
namespace {
// A load takes three frames to reach 0.9, so code that polls its progress sees it move.
constexpr float kLoadStep = 0.3f;

// Tests the descendants of o but not o itself, which findFirst() has tested already. With children
// A (holding A1) and B the order is A, A1, B.
template <class Pred>
Ref<SceneObject> depthFirst(const SceneObject& o, Pred& pred) {
    for (const auto& c : o.children()) {
        if (pred(*c)) return c;
        if (auto r = depthFirst(*c, pred)) return r;
    }
    return {};
}
}  // namespace

// The unnamed empty scene keeps active_ non-null before the first load; it does not count in
// switches_.
SceneManager::SceneManager(Engine& engine) : engine_(engine), active_(std::make_unique<Scene>("")) {}

void SceneManager::registerScene(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }
void SceneManager::registerAlias(const std::string& alias, const std::string& name) {
    BUSGAME_ASSERT(builders_.contains(name), "an alias names a registered layout");
    aliases_[alias] = name;
}

bool SceneManager::knows(const std::string& name) const {
    return builders_.contains(name) || aliases_.contains(name);
}

std::shared_ptr<SceneLoad> SceneManager::loadScene(const std::string& name) {
    bool known = knows(name);
    auto load = std::make_shared<SceneLoad>(name, known);
    if (!known) {
        Debug::logError("Scene '" + name + "' couldn't be loaded because it has not been added to the build");
        // The caller still gets a non-null handle, but it is never queued, so its progress stays
        // 0.
        return load;
    }
    // Queue and caller share the object, so an allowActivation changed by the caller is what
    // advance() reads.
    loads_.push_back(load);
    return load;
}

void SceneManager::loadImmediately(const std::string& name) {
    if (!knows(name)) {
        Debug::logError("Scene '" + name + "' couldn't be loaded because it has not been added to the build");
        return;
    }
    replaceWith(name);
}

void SceneManager::advance() {
    if (loads_.empty()) return;
    // Loads finish one after another, as the engine would: a load held back blocks the ones behind it.
    auto load = loads_.front();
    if (load->progress() < 0.9f) {
        load->advance(kLoadStep);
        return;
    }
    // Progress goes 0.3, 0.6, 0.9 over three calls, so the fourth is the earliest that can switch
    // scenes.
    if (!load->allowActivation) return;
    // Off the queue before the switch: awake hooks run inside replaceWith() and may queue further
    // loads. The local pointer keeps this one alive.
    loads_.erase(loads_.begin());
    load->finish();
    replaceWith(load->sceneName());
}

void SceneManager::collectRoots() {
    auto& roots = active_->mutableRoots();
    // Copy before erasing. A root that is both persistent and marked for destruction is not
    // copied, so it is dropped.
    for (auto& r : roots)
        if (r->dontDestroyOnLoad() && !r->markedForDestruction()) persistent_.push_back(r);
    std::erase_if(roots, [](const auto& r) { return r->dontDestroyOnLoad() || r->markedForDestruction(); });
}

void SceneManager::dropDestroyedRoots() {
    auto marked = [](const auto& r) { return r->markedForDestruction(); };
    std::erase_if(active_->mutableRoots(), marked);
    std::erase_if(persistent_, marked);
}

void SceneManager::replaceWith(const std::string& name) {
    // One lookup is enough, since an alias must name an entry of builders_. The scene itself keeps
    // the requested name.
    std::string layout = aliases_.contains(name) ? aliases_.at(name) : name;
    // The old scene goes first (its delayed calls and sequences with it), then the new one is built whole
    // and only then made live, so every awake of the scene runs before any start.
    collectRoots();
    ++switches_;
    // Persistent roots have left the list by now, so they stay live.
    for (auto& r : active_->roots()) r->setLive(false);
    active_ = std::make_unique<Scene>(name);
    engine_.markStructureDirty();
    engine_.dropDeadComponents();
    // The scene is not live yet, so components attached here are only stored; their awake waits
    // for wake() below.
    builders_.at(layout)(*active_);
    active_->setLive(true);
    for (auto& r : active_->roots()) r->setLive(true);
    engine_.markStructureDirty();
    // Hooks may add roots while this runs: the size is read again each time and r is a copy, so a
    // regrown vector does no harm.
    for (size_t i = 0; i < active_->roots().size(); ++i) {
        auto r = active_->roots()[i];
        if (r->activeInHierarchy()) r->wake();
    }
    if (engine_.trace().active()) engine_.trace().emit("scene", {{"name", name}});
}

template <class Pred>
Ref<SceneObject> SceneManager::findFirst(Pred pred) const {
    Ref<SceneObject> found;
    forEachRoot([&](SceneObject& root) {
        // forEachRoot() cannot be stopped early, so the remaining roots are skipped here.
        if (found) return;
        found = pred(root) ? Ref<SceneObject>(root.shared_from_this()) : depthFirst(root, pred);
    });
    return found;
}

Ref<SceneObject> SceneManager::find(const std::string& name) const {
    return findFirst([&](const SceneObject& o) { return o.name() == name; });
}

Ref<SceneObject> SceneManager::findActive(const std::string& name) const {
    return findFirst([&](const SceneObject& o) { return o.activeInHierarchy() && o.name() == name; });
}

Ref<SceneObject> SceneManager::findActiveWithTag(const std::string& tag) const {
    return findFirst([&](const SceneObject& o) { return o.activeInHierarchy() && o.tag() == tag; });
}

}  // namespace engine
