#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/life_table.h"
#include "platform/engine/sequence.h"

namespace engine {

class Component;
class Dispatcher;

/// Delayed calls and timed sequences. Both belong to a component (held weakly): when it is destroyed they
/// are dropped. Calls with the same due time run in the order they were scheduled; nothing scheduled during
/// a pass runs in that pass.
class Scheduler {
public:
    [[nodiscard]] size_t pendingCalls() const { return pending_; }
    [[nodiscard]] size_t runningSequences() const { return sequences_.size(); }

    ~Scheduler();

private:
    // Components schedule through invoke() and startSequence(); the engine runs and prunes.
    friend class Component;
    friend class Engine;
    friend class TestAccess;  // the engine tests' corruption helper; nothing in src/ defines it

    /// Schedules op on the component, due at game time `due`, made in frame `frame`.
    void schedule(Component& owner, void (Component::*op)(), double due, uint64_t frame,
                  std::string_view name);
    /// Takes over a started sequence; it is resumed once now (to its first wait) by the caller.
    void adopt(Component& owner, Sequence::Handle h, uint64_t frame, std::string_view name);
    /// Runs every delayed call and sequence due at this frame's clocks.
    void runDue(double gameTime, double realTime, uint64_t frame, Dispatcher& dispatcher);
    /// Drops calls and sequences whose component is gone.
    void prune();
    /// Resumes a sequence once through the dispatcher; returns false when it has ended.
    static bool resume(Component& owner, Sequence::Handle h, std::string_view name, Dispatcher& dispatcher);
    /// Each pending call ("a delayed call") and sequence ("a sequence") with its name and owner (null when
    /// the owner is gone), for the engine's validation.
    void forEachOwner(const std::function<void(std::string_view what, std::string_view name,
                                               const Component* owner)>& f) const;

    // The owner is called through the plain pointer once its life token says it still lives: no reference
    // count changes per call (once the process has a second thread each would be a locked atomic
    // operation). Nothing frees a live component during step 7: the engine's list of the world's
    // components owns them until step 9.
    struct Call {
        Component* owner;
        LifeTable::Token life;
        void (Component::*op)();
        std::string_view name;  // interned: lives as long as the program
        uint64_t frame;
        double due;
        uint64_t order;
        uint32_t next;  // the next call in the same bucket
    };
    // What a pass sorts: the due calls in (due, order) order.
    struct Due {
        double due;
        uint64_t order;
        uint32_t slot;
        bool operator<(const Due& o) const { return due != o.due ? due < o.due : order < o.order; }
    };
    struct Running {
        Component* owner;
        LifeTable::Token life;
        Sequence::Handle handle;
        uint64_t frame;
        std::string_view name;
    };
    // Far calls wait here, ordered by bucket, until their bucket comes within the wheel's reach.
    struct Far {
        int64_t bucket;
        uint32_t slot;
        bool operator<(const Far& o) const { return bucket > o.bucket; }
    };
    static int64_t bucketOf(double time);
    void place(uint32_t slot);
    void collect(uint32_t& head, double until);
    void markOccupied(size_t index, bool occupied);
    static std::string_view intern(std::string_view name);
    LifeTable::Token lifeOf(Component& owner);
    [[nodiscard]] bool alive(LifeTable::Token t) const { return lives_->alive(t); }

    std::shared_ptr<LifeTable> lives_ = std::make_shared<LifeTable>();

    // Delayed calls sit in a wheel of buckets of 1/1024 s of game time, each a list through calls_; a pass
    // walks only the buckets up to the clock and sorts what is due. No heap work per call.
    std::vector<Call> calls_;
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> wheel_;  // first call of each bucket, or kNone
    // One bit a bucket, set while it holds a call: a pass skips the empty ones 64 at a time.
    std::vector<uint64_t> occupied_;
    std::vector<Far> far_;  // a heap on bucket
    std::vector<Due> batch_;
    std::vector<uint32_t> deferred_;
    int64_t cursor_ = 0;  // the earliest bucket that may hold a call
    size_t pending_ = 0;
    std::vector<Running> sequences_;
    std::vector<Running> adopted_;  // sequences started during a pass wait for the next one
    uint64_t nextOrder_ = 0;
    bool inPass_ = false;
};

}  // namespace engine
