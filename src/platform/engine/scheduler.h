#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/sequence.h"

namespace engine {

class Component;
class Dispatcher;

/// Delayed calls and timed sequences. Both belong to a component (held weakly): when it is destroyed they
/// are dropped. Calls with the same due time run in the order they were scheduled; nothing scheduled during
/// a pass runs in that pass.
class Scheduler {
public:
    [[nodiscard]] size_t pendingCalls() const { return calls_.size(); }
    [[nodiscard]] size_t runningSequences() const { return sequences_.size(); }

    ~Scheduler();

private:
    // Components schedule through invoke() and startSequence(); the engine runs and prunes.
    friend class Component;
    friend class Engine;
    friend class TestAccess;  // the engine tests' corruption helper; nothing in src/ defines it

    /// Schedules op on the component, due at game time `due`, made in frame `frame`.
    void schedule(const std::shared_ptr<Component>& owner, void (Component::*op)(), double due, uint64_t frame,
                  std::string_view name);
    /// Takes over a started sequence; it is resumed once now (to its first wait) by the caller.
    void adopt(const std::shared_ptr<Component>& owner, Sequence::Handle h, uint64_t frame, std::string_view name);
    /// Runs every delayed call and sequence due at this frame's clocks.
    void runDue(double gameTime, double realTime, uint64_t frame, Dispatcher& dispatcher);
    /// Drops calls and sequences whose component is gone.
    void prune();
    /// Resumes a sequence once through the dispatcher; returns false when it has ended.
    static bool resume(Component& owner, Sequence::Handle h, std::string_view name, Dispatcher& dispatcher);

    struct Call {
        double due;
        uint64_t order;
        uint64_t frame;
        std::weak_ptr<Component> owner;
        void (Component::*op)();
        std::string_view name;  // interned: lives as long as the program
    };
    struct Running {
        std::weak_ptr<Component> owner;
        Sequence::Handle handle;
        uint64_t frame;
        std::string_view name;
    };
    // A function object rather than a function pointer, so the heap operations inline it.
    struct Later {
        bool operator()(const Call& a, const Call& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };
    static std::string_view intern(std::string_view name);

    std::vector<Call> calls_;  // a min-heap on (due, order)
    std::vector<Call> deferred_;
    std::vector<Running> sequences_;
    std::vector<Running> adopted_;  // sequences started during a pass wait for the next one
    uint64_t nextOrder_ = 0;
    bool inPass_ = false;
};

}  // namespace engine
