#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace adsdk {

/// The lifetime token of a subscriber (a component's weak_from_this()); a handler runs only while it lives.
using Guard = std::weak_ptr<const void>;

/// A list of handlers called in the order they were subscribed. Each subscribe adds one handler, so
/// subscribing twice means being called twice. Main thread only.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    /// Adds one handler that runs only while `guard` lives (an empty guard counts as expired).
    void subscribe(Guard guard, Handler handler) {
        entries_.push_back(std::make_shared<Entry>(Entry{std::move(guard), std::move(handler)}));
    }

    /// Removes every handler subscribed with `guard`.
    void unsubscribe(const Guard& guard) {
        std::erase_if(entries_, [&](const auto& e) {
            if (!sameOwner(e->guard, guard)) return false;
            e->removed = true;
            return true;
        });
    }

    /// Whether `guard` has at least one handler here.
    [[nodiscard]] bool isSubscribed(const Guard& guard) const {
        for (const auto& e : entries_)
            if (sameOwner(e->guard, guard)) return true;
        return false;
    }

    /// Handlers whose guard still lives.
    [[nodiscard]] std::size_t handlerCount() const {
        std::size_t n = 0;
        for (const auto& e : entries_)
            if (!e->guard.expired()) ++n;
        return n;
    }

    /// Calls every live handler. Handlers added during the call wait for the next one; handlers removed
    /// during it are skipped. A handler's guard is held for the length of its call.
    void invoke(Args... args) {
        std::erase_if(entries_, [](const auto& e) { return e->guard.expired(); });
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->removed) continue;
            const auto alive = e->guard.lock();
            if (!alive) continue;
            e->handler(args...);
        }
    }

    /// Drops every handler (a destroyed ad delivers nothing more).
    void clear() {
        for (const auto& e : entries_) e->removed = true;
        entries_.clear();
    }

private:
    struct Entry {
        Guard guard;
        Handler handler;
        bool removed = false;
    };

    static bool sameOwner(const Guard& a, const Guard& b) { return !a.owner_before(b) && !b.owner_before(a); }

    // Shared entries let invoke() walk a snapshot and still see removals made by a handler.
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace adsdk
