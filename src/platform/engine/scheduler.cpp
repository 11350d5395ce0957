#include "platform/engine/scheduler.h"

#include <algorithm>
#include <set>

#include "platform/engine/component.h"
#include "platform/engine/dispatcher.h"

namespace engine {
namespace {
// Frame clocks are sums of frame lengths and delays arrive as floats (0.1f is 0.1 + 1.5e-9); a due time
// within a microsecond of the clock counts as reached, far below any frame length.
constexpr double kEpsilon = 1e-6;
}  // namespace

std::string_view Scheduler::intern(std::string_view name) {
    static std::set<std::string, std::less<>> names;
    auto it = names.find(name);
    if (it == names.end()) it = names.emplace(name).first;
    return *it;
}

Scheduler::~Scheduler() {
    for (auto& r : sequences_) r.handle.destroy();
    for (auto& r : adopted_) r.handle.destroy();
}

void Scheduler::schedule(const std::shared_ptr<Component>& owner, void (Component::*op)(), double due,
                         uint64_t frame, std::string_view name) {
    calls_.push_back(Call{due, nextOrder_++, frame, owner, op, intern(name)});
    std::push_heap(calls_.begin(), calls_.end(), Later{});
}

void Scheduler::adopt(const std::shared_ptr<Component>& owner, Sequence::Handle h, uint64_t frame,
                      std::string_view name) {
    (inPass_ ? adopted_ : sequences_).push_back(Running{owner, h, frame, intern(name)});
}

bool Scheduler::resume(Component& owner, Sequence::Handle h, std::string_view name, Dispatcher& dispatcher) {
    dispatcher.run(owner, name, [&] {
        h.resume();
        if (auto failure = std::exchange(h.promise().failure, nullptr)) std::rethrow_exception(failure);
    });
    return !h.done();
}

void Scheduler::runDue(double gameTime, double realTime, uint64_t frame, Dispatcher& dispatcher) {
    inPass_ = true;
    // Delayed calls: pop in (due, order) order; a call made in this very frame waits for the next one.
    while (!calls_.empty() && calls_.front().due <= gameTime + kEpsilon) {
        std::pop_heap(calls_.begin(), calls_.end(), Later{});
        Call call = calls_.back();
        calls_.pop_back();
        if (call.frame >= frame) {
            deferred_.push_back(call);
            continue;
        }
        auto owner = call.owner.lock();
        if (!owner) continue;  // dropped with its component
        dispatcher.run(*owner, call.name, [&] { (owner.get()->*call.op)(); });
    }
    for (auto& c : deferred_) {
        calls_.push_back(c);
        std::push_heap(calls_.begin(), calls_.end(), Later{});
    }
    deferred_.clear();

    // Sequences, in the order they were started.
    size_t kept = 0;
    for (size_t i = 0; i < sequences_.size(); ++i) {
        Running r = sequences_[i];
        auto owner = r.owner.lock();
        bool alive = owner != nullptr;
        if (alive && r.frame < frame) {
            const Wake& w = r.handle.promise().wake;
            bool due = w.kind == Wake::Kind::NextFrame || (w.kind == Wake::Kind::GameTime && w.at <= gameTime + kEpsilon) ||
                       (w.kind == Wake::Kind::RealTime && w.at <= realTime + kEpsilon);
            if (due) {
                alive = resume(*owner, r.handle, r.name, dispatcher);
                r.frame = frame;
            }
        }
        if (alive) {
            sequences_[kept++] = r;
        } else {
            r.handle.destroy();
        }
    }
    sequences_.resize(kept);
    for (auto& r : adopted_) sequences_.push_back(r);
    adopted_.clear();
    inPass_ = false;
}

void Scheduler::prune() {
    if (inPass_) return;  // a pass drops what is gone as it meets it; erasing under it would skip entries
    std::erase_if(calls_, [](const Call& c) { return c.owner.expired(); });
    std::make_heap(calls_.begin(), calls_.end(), Later{});
    std::erase_if(sequences_, [](Running& r) {
        if (!r.owner.expired()) return false;
        r.handle.destroy();
        return true;
    });
}

}  // namespace engine
