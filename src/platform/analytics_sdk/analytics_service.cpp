#include "platform/analytics_sdk/analytics_service.h"

#include <exception>
#include <future>
#include <thread>
#include <utility>

namespace analytics {

// One readiness check. The main thread owns it (and so destroys the completion and releases the guard);
// the worker only runs the completion while the main thread waits for it in pump().
struct AnalyticsService::Check {
    Guard guard;
    Completion completion;
    Status status;
    std::promise<bool> go;  // true: complete; false: the service is closing
    std::thread worker;
    std::shared_ptr<const void>
        alive;  // the guard, held during the completion and released on the main thread
    std::exception_ptr failure;
};

AnalyticsService::AnalyticsService(engine::Trace& trace) : trace_(trace) {}

AnalyticsService::~AnalyticsService() {
    for (auto& check : checks_) {
        if (!check->worker.joinable()) continue;
        check->go.set_value(false);
        check->worker.join();
    }
}

void AnalyticsService::checkAndFixDependenciesAsync(Guard guard, Completion completion) {
    auto check = std::make_unique<Check>();
    check->guard = std::move(guard);
    check->completion = std::move(completion);
    check->status = result_;
    Check* c = check.get();
    checks_.push_back(std::move(check));
#if defined(__EMSCRIPTEN__)
    // A page served by a plain file server gets no threads: the check stays asynchronous (it completes
    // at the next pump, as below) but the completion runs on the main thread.
    return;
#endif
    c->worker = std::thread([c, go = c->go.get_future()]() mutable {
        if (!go.get()) return;
        c->alive = c->guard.lock();
        if (!c->alive || !c->completion) return;
        try {
            c->completion(c->status);
        } catch (...) {
            c->failure =
                std::current_exception();  // handed to the main thread; a throw here would end the app
        }
    });
}

void AnalyticsService::pump() {
    if (checks_.empty()) return;  // nearly every frame: no check under way
    auto due = std::move(checks_);
    checks_.clear();
    std::exception_ptr failure;
    // One at a time, in the order begun: the completions' log lines come out in that order.
    for (auto& check : due) {
#if defined(__EMSCRIPTEN__)
        check->alive = check->guard.lock();
        if (check->alive && check->completion) {
            try {
                check->completion(check->status);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        check->alive.reset();
        continue;
#endif
        if (!check->worker.joinable()) continue;
        check->go.set_value(true);
        check->worker.join();
        check->alive.reset();
        if (check->failure && !failure) failure = check->failure;
    }
    if (failure) std::rethrow_exception(failure);
}

void AnalyticsService::logEvent(std::string_view name) {
    record(LoggedEvent{std::string(name), {}});
}

void AnalyticsService::logEvent(std::string_view name, std::string_view parameter, std::int64_t value) {
    record(LoggedEvent{std::string(name), {Parameter{std::string(parameter), value}}});
}

void AnalyticsService::record(LoggedEvent event) {
    if (trace_.active()) {
        auto params = nlohmann::json::object();
        for (const auto& p : event.params) params[p.name] = p.value;
        trace_.emit("analytics", {{"event", event.name}, {"params", params}});
    }
    events_.push_back(std::move(event));
}

}  // namespace analytics
