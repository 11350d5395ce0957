#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

/// What a suspended sequence waits for.
struct Wake {
    enum class Kind { NextFrame, GameTime, RealTime };
    Kind kind = Kind::NextFrame;
    double at = 0.0;  // game or real seconds, for the timed kinds
};

/// A timed sequence: a C++20 coroutine that can wait game seconds, real seconds or one frame.
/// Started with Component::startSequence; owned by the engine's scheduler from then on.
class Sequence {
public:
    struct promise_type {
        Wake wake;
        std::exception_ptr failure;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // Kept and rethrown by the scheduler inside its dispatcher, so a failure is logged like any other.
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    /// Gives up ownership of the coroutine (to the scheduler).
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

/// Awaiter that records the wake condition in the promise.
struct WaitFor {
    Wake wake;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().wake = wake; }
    void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (frozen at time scale 0). Always resumes on a later frame.
WaitFor waitSeconds(double seconds);
/// Waits `seconds` of real time, whatever the time scale.
WaitFor waitRealtime(double seconds);
/// Waits until the next frame.
WaitFor nextFrame();

}  // namespace engine
