#include "platform/engine/scheduler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "platform/engine/component.h"
#include "platform/engine/dispatcher.h"

namespace engine {
namespace {
// Frame clocks are sums of frame lengths and delays arrive as floats (0.1f is 0.1 + 1.5e-9); a due time
// within a microsecond of the clock counts as reached, far below any frame length.
constexpr double kEpsilon = 1e-6;
// Buckets of about 1 ms: a frame's due calls come out of a dozen small buckets, each sorted on its own.
constexpr double kBucketsPerSecond = 1024.0;
constexpr int64_t kWheelSize = 16384;  // 16 s of game time within reach
constexpr uint32_t kNone = ~uint32_t{0};
static_assert((kWheelSize & (kWheelSize - 1)) == 0, "a power of two, so a bucket's place is a mask");

// Where a bucket (never negative) sits in the wheel.
size_t wheelIndex(int64_t bucket) {
    return static_cast<size_t>(bucket) & static_cast<size_t>(kWheelSize - 1);
}
}  // namespace

std::string_view Scheduler::intern(std::string_view name) {
    static std::set<std::string, std::less<>> names;
    // Calls come in runs from the same place: the last name answers most look-ups without the set.
    static std::string_view last;
    if (name == last) return last;
    auto it = names.find(name);
    if (it == names.end()) it = names.emplace(name).first;
    last = *it;
    return last;
}

Scheduler::~Scheduler() {
    for (auto& r : sequences_) r.handle.destroy();
    for (auto& r : adopted_) r.handle.destroy();
}

int64_t Scheduler::bucketOf(double time) {
    // Truncation is the floor for the positive values that reach the cast (without SSE4.1 a floor is a
    // dozen instructions, on every call scheduled).
    const double b = time * kBucketsPerSecond;
    // Beyond this (or not a number) a call is as good as never due; it waits with the far ones.
    constexpr double kLast = 1e15;
    return b < kLast ? (b > 0.0 ? static_cast<int64_t>(b) : 0) : static_cast<int64_t>(kLast);
}

void Scheduler::place(uint32_t slot) {
    Call& call = calls_[slot];
    // A call due in a bucket already walked past goes in the current one, which every pass walks.
    const int64_t bucket = std::max(bucketOf(call.due), cursor_);
    if (bucket - cursor_ >= kWheelSize) {
        far_.push_back(Far{bucket, slot});
        std::push_heap(far_.begin(), far_.end());
        return;
    }
    const size_t index = wheelIndex(bucket);
    uint32_t& head = wheel_[index];
    call.next = head;
    head = slot;
    markOccupied(index, true);
}

void Scheduler::markOccupied(size_t index, bool occupied) {
    const uint64_t bit = uint64_t{1} << (index & 63);
    if (occupied)
        occupied_[index >> 6] |= bit;
    else
        occupied_[index >> 6] &= ~bit;
}

LifeTable::Token Scheduler::lifeOf(Component& owner) {
    if (owner.lifeTable_ != lives_) {
        // Enrolled with another engine's scheduler before (rare): what waits there is dropped.
        if (owner.lifeTable_) owner.lifeTable_->retire(owner.life_.slot);
        owner.lifeTable_ = lives_;
        owner.life_ = lives_->enroll();
    }
    return owner.life_;
}

void Scheduler::schedule(Component& owner, void (Component::*op)(), double due, uint64_t frame,
                         std::string_view name) {
    if (wheel_.empty()) {
        wheel_.assign(kWheelSize, kNone);
        occupied_.assign(kWheelSize / 64, 0);
    }
    uint32_t slot;
    if (freeSlots_.empty()) {
        slot = static_cast<uint32_t>(calls_.size());
        calls_.emplace_back();
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    // Written field by field in place: a record built on the stack and copied over in wide moves reads
    // back stores that were narrower, which the processor cannot forward (a stall on every call).
    Call& call = calls_[slot];
    call.owner = &owner;
    call.life = lifeOf(owner);
    call.op = op;
    call.name = intern(name);
    call.frame = frame;
    call.due = due;
    call.order = nextOrder_++;
    call.next = kNone;
    ++pending_;
    place(slot);
}

void Scheduler::collect(uint32_t& head, double until) {
    // Due calls leave the bucket for the batch; the rest stay, in any order (the batch is sorted).
    uint32_t* link = &head;
    while (*link != kNone) {
        const uint32_t slot = *link;
        Call& call = calls_[slot];
        if (call.due <= until) {
            batch_.push_back(Due{call.due, call.order, slot});
            *link = call.next;
        } else {
            link = &call.next;
        }
    }
}

void Scheduler::adopt(Component& owner, Sequence::Handle h, uint64_t frame, std::string_view name) {
    (inPass_ ? adopted_ : sequences_).push_back(Running{&owner, lifeOf(owner), h, frame, intern(name)});
}

bool Scheduler::resume(Component& owner, Sequence::Handle h, std::string_view name, Dispatcher& dispatcher) {
    dispatcher.run(owner, name, [&] {
        h.resume();
        // Tested before it is taken: an empty exception_ptr is still a call to copy and to destroy.
        if (h.promise().failure) std::rethrow_exception(std::exchange(h.promise().failure, nullptr));
    });
    return !h.done();
}

void Scheduler::runDue(double gameTime, double realTime, uint64_t frame, Dispatcher& dispatcher) {
    inPass_ = true;
    // Delayed calls: every call due by now, in (due, order) order; a call made in this very frame waits
    // for the next one, and so does any call scheduled by the calls of this pass.
    if (pending_ > 0) {
        const double until = gameTime + kEpsilon;
        const int64_t limit = bucketOf(until);
        batch_.clear();
        // After a jump longer than the wheel, every bucket is walked once.
        const int64_t last = std::min(limit, cursor_ + kWheelSize - 1);
        // Buckets come in time order, and a call placed in an earlier bucket is due before any of a
        // later one (calls due in the past wait in the earliest), so sorting each bucket sorts them all.
        for (int64_t k = cursor_; k <= last;) {
            // Most of the dozen buckets a frame walks hold nothing: go to the next one that does.
            const size_t index = wheelIndex(k);
            const uint64_t ahead = occupied_[index >> 6] >> (index & 63);
            if (ahead == 0) {
                k += static_cast<int64_t>(64 - (index & 63));
                continue;
            }
            k += std::countr_zero(ahead);
            if (k > last) break;
            uint32_t& head = wheel_[wheelIndex(k)];
            const auto from = static_cast<std::ptrdiff_t>(batch_.size());
            collect(head, until);
            if (head == kNone) markOccupied(wheelIndex(k), false);
            std::sort(batch_.begin() + from, batch_.end());
            ++k;
        }
        cursor_ = std::max(cursor_, limit);
        const size_t fromWheel = batch_.size();
        while (!far_.empty() && far_.front().bucket - cursor_ < kWheelSize) {
            std::pop_heap(far_.begin(), far_.end());
            const uint32_t slot = far_.back().slot;
            far_.pop_back();
            const Call& call = calls_[slot];
            if (call.due <= until)
                batch_.push_back(Due{call.due, call.order, slot});
            else
                place(slot);
        }
        if (batch_.size() != fromWheel) std::sort(batch_.begin(), batch_.end());
        for (const Due& d : batch_) {
            Call& call = calls_[d.slot];
            if (call.frame >= frame) {
                deferred_.push_back(d.slot);
                continue;
            }
            // The slot is free before the call runs, so what it schedules may take it.
            const bool live = alive(call.life);  // dropped with its component otherwise
            Component* owner = call.owner;
            auto op = call.op;
            const std::string_view name = call.name;
            freeSlots_.push_back(d.slot);
            --pending_;
            if (live) dispatcher.run(*owner, name, [&] { (owner->*op)(); });
        }
        for (uint32_t slot : deferred_) place(slot);
        deferred_.clear();
    }

    // Sequences, in the order they were started.
    size_t kept = 0;
    for (size_t i = 0; i < sequences_.size(); ++i) {
        Running& r = sequences_[i];
        bool live = alive(r.life);
        if (live && r.frame < frame) {
            const Wake& w = r.handle.promise().wake;
            bool due = w.kind == Wake::Kind::NextFrame || (w.kind == Wake::Kind::GameTime && w.at <= gameTime + kEpsilon) ||
                       (w.kind == Wake::Kind::RealTime && w.at <= realTime + kEpsilon);
            if (due) {
                live = resume(*r.owner, r.handle, r.name, dispatcher);
                r.frame = frame;
            }
        }
        if (live) {
            if (kept != i) sequences_[kept] = std::move(r);
            ++kept;
        } else {
            r.handle.destroy();
        }
    }
    sequences_.resize(kept);
    for (auto& r : adopted_) sequences_.push_back(std::move(r));
    adopted_.clear();
    inPass_ = false;
}

void Scheduler::forEachOwner(const std::function<void(std::string_view what, std::string_view name,
                                                      const Component* owner)>& f) const {
    auto call = [&](uint32_t slot) {
        const Call& c = calls_[slot];
        f("a delayed call", c.name, alive(c.life) ? c.owner : nullptr);
    };
    for (uint32_t head : wheel_)
        for (uint32_t slot = head; slot != kNone; slot = calls_[slot].next) call(slot);
    for (const Far& far : far_) call(far.slot);
    for (const Running& r : sequences_) f("a sequence", r.name, alive(r.life) ? r.owner : nullptr);
}

void Scheduler::prune() {
    if (inPass_) return;  // a pass drops what is gone as it meets it; erasing under it would skip entries
    auto drop = [&](uint32_t slot) {
        if (alive(calls_[slot].life)) return false;
        freeSlots_.push_back(slot);
        --pending_;
        return true;
    };
    for (size_t i = 0; i < wheel_.size() && pending_ > 0; ++i) {
        uint32_t* link = &wheel_[i];
        if (*link == kNone) continue;
        while (*link != kNone) {
            const uint32_t slot = *link;
            if (drop(slot))
                *link = calls_[slot].next;
            else
                link = &calls_[slot].next;
        }
        if (wheel_[i] == kNone) markOccupied(i, false);
    }
    std::erase_if(far_, [&](const Far& f) { return drop(f.slot); });
    std::make_heap(far_.begin(), far_.end());
    std::erase_if(sequences_, [&](Running& r) {
        if (alive(r.life)) return false;
        r.handle.destroy();
        return true;
    });
}

}  // namespace engine
