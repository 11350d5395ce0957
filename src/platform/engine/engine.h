#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/app_services.h"
#include "platform/engine/dispatcher.h"
#include "platform/engine/input_queue.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_settings.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/trace.h"

namespace engine {

class Button;
class FullScreenPanel;

/// The engine: clocks, the frame loop, scenes, input, physics, the store and the app's services.
/// Single-threaded and deterministic for a given sequence of frame lengths and inputs. One engine is
/// current at a time (the newest); components reach it through Engine::current() and the facades.
class Engine {
public:
    explicit Engine(std::unique_ptr<SettingsStore> store);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine the components of this thread run on.
    [[nodiscard]] static Engine& current() {
        if (!current_) noEngine();
        return *current_;
    }
    [[nodiscard]] static bool exists() { return current_ != nullptr; }

    /// One frame, in this order:
    ///  1. clocks: real time += realSeconds; game delta = realSeconds x time scale; game time += delta;
    ///  2. a finished scene load whose activation is allowed replaces the scene;
    ///  3. start() of components not yet started;
    ///  4. queued input (button presses, in the order they came);
    ///  5. physics: non-kinematic bodies move; trigger contacts that began since the last step are delivered;
    ///  6. update() of every started component whose object is active in the hierarchy;
    ///  7. delayed calls and timed sequences that are due;
    ///  8. queued SDK callbacks, delivered on the main thread;
    ///  9. objects marked for destruction go.
    /// After the frame, writes that did not reach the save are retried every 2 s of real time while any
    /// waits. Validation builds (BUSGAME_VALIDATE) then check the engine's structure and abort when it is
    /// broken.
    void tick(double realSeconds);

    // Clocks.
    [[nodiscard]] double time() const { return time_; }
    [[nodiscard]] double realtimeSinceStartup() const { return realTime_; }
    [[nodiscard]] float deltaTime() const { return deltaTime_; }
    [[nodiscard]] float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    [[nodiscard]] float timeScale() const { return timeScale_; }
    void setTimeScale(float scale);
    /// Frames ticked so far (the first tick is frame 1).
    [[nodiscard]] uint64_t frame() const { return frame_; }

    // Parts.
    SceneManager& scenes() { return scenes_; }
    Scheduler& scheduler() { return scheduler_; }
    Dispatcher& dispatcher() { return dispatcher_; }
    InputQueue& input() { return input_; }
    Physics& physics() { return physics_; }
    AppServices& app() { return app_; }
    /// The loaded scene's render settings.
    RenderSettings& render() { return scenes_.active().render(); }
    Trace& trace() { return trace_; }
    SettingsStore& store() { return *store_; }

    // Settings, with a trace line for each write.
    [[nodiscard]] int32_t getInt(std::string_view key) const { return store_->getInt(key); }
    void setInt(std::string_view key, int32_t value);
    [[nodiscard]] bool hasKey(std::string_view key) const { return store_->hasKey(key); }
    /// How many writes of this run did not reach the save when they were made.
    [[nodiscard]] int64_t unsavedWrites() const { return unsavedWrites_; }
    /// How many keys wait for a write that failed (the front-ends say progress is not being saved until
    /// none does); the store retries them with the next write, and the frame loop every 2 s of real time.
    [[nodiscard]] size_t pendingWrites() const { return store_->pendingWrites(); }

    // The global sound volume (0 silences every sound, 1 is full).
    [[nodiscard]] float volume() const { return volume_; }
    void setVolume(float v);

    /// Adds a step-8 pump (an SDK delivering its queued callbacks on the main thread).
    void addServicePump(std::function<void()> pump) { pumps_.push_back(std::move(pump)); }

    /// The world's buttons in scene order (the order a depth-first search from the roots meets them), or
    /// null while a change of the world's components waits for the rebuild.
    [[nodiscard]] const std::vector<Button*>* buttonsInSceneOrder() const {
        return structureDirty_ ? nullptr : &buttons_;
    }

    /// Whether an active full-screen panel drawn after the button's object, and not its ancestor, covers it
    /// (Button::pressable asks this).
    [[nodiscard]] bool covers(const Button& button) const;

    /// The engine's own structure, checked: each line names a broken invariant (none when all hold).
    /// Validation builds (BUSGAME_VALIDATE) run it at the end of every frame and abort on a finding.
    [[nodiscard]] std::vector<std::string> validate() const;

    /// Moves on whenever the world's set of objects or components may have changed (a scene switch, a
    /// component attached, an object marked for destruction or gone): what a reader bound stays valid
    /// while it stands still.
    [[nodiscard]] uint64_t worldVersion() const { return worldVersion_; }
    /// Moves on whenever a live object is switched on or off.
    [[nodiscard]] uint64_t activity() const { return activity_; }

private:
    // What the world tells the engine when its structure changes.
    friend class Scene;
    friend class SceneManager;
    friend class SceneObject;
    friend class TestAccess;  // the engine tests' corruption helper; nothing in src/ defines it

    /// Tells the engine the set of components changed, so the update list is rebuilt.
    void markStructureDirty() {
        structureDirty_ = true;
        ++worldVersion_;
    }
    /// Lets go of the components of objects that left the world (scene switch, destruction) at once.
    void dropDeadComponents();
    /// Some live object was switched on or off (physics re-reads which boxes are in play).
    void bumpActivity() {
        ++activity_;
        ++changes_;
    }
    /// A component was created or its object switched on: the next start pass has work, from that
    /// position in the component list on.
    void markStartsPending(size_t from) {
        startsPending_ = true;
        if (from < startFrom_) startFrom_ = from;
    }
    /// A component was attached to a live object: it joins the lists in scene order at once when that
    /// costs only the entries after it, otherwise the next frame rebuilds them.
    void componentAdded(const std::shared_ptr<Component>& c, const SceneObject& object);
    [[nodiscard]] const Component* firstComponentAfter(const SceneObject& object) const;
    /// An object was marked for destruction; it goes at frame step 9.
    void markDestroyPending() {
        destroyPending_ = true;
        ++changes_;
        ++worldVersion_;
    }

    // Read on every wait and every clock look-up of a component: inline, not a call into another file.
    static inline thread_local Engine* current_ = nullptr;
    [[noreturn]] static void noEngine();
    void startPending();
    void updateAll();
    void rebuildUpdateList();
    void rebuildReadyList();
    void destroyMarked();
    void abortOnBrokenStructure() const;
    void retrySaveNowAndThen();

    std::unique_ptr<SettingsStore> store_;
    int64_t unsavedWrites_ = 0;
    double nextSaveRetry_ = 0.0;  // real time of the next retry of writes that failed
    Dispatcher dispatcher_;
    Scheduler scheduler_;
    SceneManager scenes_;
    InputQueue input_;
    Physics physics_;
    AppServices app_;
    Trace trace_;
    std::vector<std::function<void()>> pumps_;

    double time_ = 0.0;
    double realTime_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    float volume_ = 1.0f;
    uint64_t frame_ = 0;
    uint64_t activity_ = 0;
    uint64_t worldVersion_ = 0;

    // Cached flat list of every component of the live world, in scene order (rebuilt when it changes);
    // it owns them strongly, so the raw pointers of the update list stay valid until the next rebuild.
    std::vector<std::shared_ptr<Component>> components_;
    // The components whose class has an update() of its own, in scene order.
    std::vector<Component*> updateList_;
    // The buttons among them, in scene order: a press looks for its button here, not in the whole tree.
    std::vector<Button*> buttons_;
    // The full-screen panels among them, in scene order: a press asks these whether its button is covered.
    std::vector<const FullScreenPanel*> panels_;
    // Of those, the ones step 6 calls: started, on an active object not marked for destruction. Worked out
    // again only after something that decides it changed (changes_), so the loop reads nothing else of a
    // component than what its call needs.
    std::vector<Component*> readyList_;
    std::vector<size_t> readyIndex_;  // where each ready one sits in updateList_
    size_t readyCount_ = 0;           // readyList_ ends in a few empty entries past this
    uint64_t changes_ = 0;
    uint64_t readyAt_ = ~uint64_t{0};
    bool structureDirty_ = true;
    bool startsPending_ = true;
    bool destroyPending_ = false;
    // Inside a frame the passes hold indices into the lists: what is attached then waits for the rebuild.
    bool inTick_ = false;
    size_t startFrom_ = 0;  // no component before this position can be waiting for its start
    Engine* previous_ = nullptr;
};

}  // namespace engine
