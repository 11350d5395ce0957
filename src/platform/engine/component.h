#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/component_type.h"
#include "platform/engine/life_table.h"
#include "platform/engine/ref.h"
#include "platform/engine/run_id.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/sequence.h"

namespace engine {

class BoxCollider;

/// Base of every behaviour. The engine calls the hooks through its dispatcher, in the frame order
/// documented on Engine::tick: awake when the object is first active in the hierarchy, start once
/// before the first update, update every frame while active, onTriggerEnter when a contact begins.
class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component();

    /// Once, when the component is created (its object first active in the hierarchy).
    virtual void awake() {}
    /// The first frame of the component.
    virtual void start() {}
    /// Every frame while the object is active in the hierarchy.
    virtual void update() {}
    /// A trigger contact begins with another collider.
    virtual void onTriggerEnter(BoxCollider& /*other*/) {}
    /// The object became active in the hierarchy (after awake) — engine parts use this (sounds).
    virtual void onEnable() {}
    /// The object stopped being active in the hierarchy.
    virtual void onDisable() {}

    /// The object carrying this component.
    [[nodiscard]] const Ref<SceneObject>& gameObject() const { return object_; }
    /// Shorthand for gameObject()->getComponent<T>().
    template <class T>
    [[nodiscard]] Ref<T> getComponent() const {
        return gameObject()->template getComponent<T>();
    }

    /// Schedules a call of one of this component's operations after `seconds` of game time. It runs on a
    /// later frame even with 0, runs while the object is inactive, and is dropped with the component.
    template <class T>
    void invoke(void (T::*op)(), float seconds, std::string_view name = "delayed call") {
        scheduleCall(static_cast<void (Component::*)()>(op), seconds, name);
    }
    /// Starts a timed sequence on this component: it runs to its first wait now and ends with the component.
    void startSequence(Sequence sequence, std::string_view name = "sequence");

    /// The component's class name, for error lines.
    [[nodiscard]] std::string typeName() const;

    /// The object without taking a handle (engine loops that run every frame).
    [[nodiscard]] SceneObject* objectOrNull() const { return object_.getOrNull(); }
    /// A number unique in this run, kept by every Ref to the component.
    [[nodiscard]] uint64_t id() const { return id_; }
    /// Whether start() has run (tools and benchmarks wait for it).
    [[nodiscard]] bool hasStarted() const { return started; }
    /// The component's own class, as SceneObject::addComponent made it.
    [[nodiscard]] ComponentType type() const { return type_; }

private:
    // The lifecycle state is the engine's: only the classes that drive the hooks change it.
    friend class Engine;
    friend class Physics;
    friend class SceneObject;
    friend class Scheduler;
    friend class TestAccess;  // the engine tests' corruption helper; nothing in src/ defines it

    void scheduleCall(void (Component::*op)(), float seconds, std::string_view name);
    void setObject(Ref<SceneObject> object) { object_ = std::move(object); }

    Ref<SceneObject> object_;
    uint64_t id_ = newRunId();
    // Flags, class and list place share eight bytes: a component's update touches as few cache lines as
    // it can.
    bool awoken : 1 = false;
    bool started : 1 = false;
    // Whether onEnable was the last of onEnable/onDisable it heard, so neither is told twice in a row.
    bool enabledNotified : 1 = false;
    // Whether the class has an update() of its own; only those go on the engine's per-frame list.
    bool overridesUpdate : 1 = true;
    ComponentType type_ = 0;
    // Where it sits in the engine's component list while that list is current.
    uint32_t listIndex = 0;
    // Set by the scheduler the first time something is scheduled for the component; the destructor
    // retires the slot, which drops what is still scheduled.
    std::shared_ptr<LifeTable> lifeTable_;
    LifeTable::Token life_{};
};

template <class T>
Ref<T> SceneObject::getComponent() const {
    for (const auto& c : components_) {
        if constexpr (std::is_final_v<T>) {
            // Nothing derives from a final class: its tag alone tells, without a cast that compares type
            // names on every miss.
            if (c->type() == componentType<T>()) return Ref<T>(std::static_pointer_cast<T>(c));
        } else if (auto t = std::dynamic_pointer_cast<T>(c)) {
            return Ref<T>(t);
        }
    }
    return {};
}

template <class T>
T* SceneObject::componentOrNull() const {
    for (const auto& c : components_) {
        if constexpr (std::is_final_v<T>) {
            if (c->type() == componentType<T>()) return static_cast<T*>(c.get());
        } else if (auto* t = dynamic_cast<T*>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace engine
