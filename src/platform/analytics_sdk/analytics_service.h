#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics_sdk/status.h"
#include "platform/engine/trace.h"

namespace analytics {

/// The simulated analytics service: a readiness check that completes on a thread of its own, and named
/// events with an optional integer parameter, each an `analytics` trace line.
///
/// The check's thread is started at once but held until the next pump(): there the main thread lets it run
/// the completion and joins it. So the completion runs on another thread, yet always at the same point of
/// the frame, and the trace stays deterministic. Everything except the completion runs on the main thread.
/// The browser build has no threads: there the completion runs on the main thread, at that same point.
class AnalyticsService {
public:
    /// The lifetime token of whoever waits for a check; the completion is dropped once it has expired.
    using Guard = std::weak_ptr<const void>;
    /// Receives the check's status, on the check's own thread.
    using Completion = std::function<void(Status)>;

    /// One named integer parameter of an event.
    struct Parameter {
        std::string name;    ///< parameter name
        std::int64_t value;  ///< its value
        bool operator==(const Parameter&) const = default;
    };
    /// One event as logged.
    struct LoggedEvent {
        std::string name;               ///< event name
        std::vector<Parameter> params;  ///< empty when none
        bool operator==(const LoggedEvent&) const = default;
    };

    /// A service tracing to `trace`; checks report Available until told otherwise.
    explicit AnalyticsService(engine::Trace& trace);
    /// Joins every check still waiting, without running its completion.
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    /// Checks begun from now on report Available (true) or UnavailableMissing (false).
    void setReady(bool ready) { result_ = ready ? Status::Available : Status::UnavailableMissing; }
    /// Checks begun from now on report `status`.
    void setCheckResult(Status status) { result_ = status; }
    /// What a check begun now would report.
    [[nodiscard]] Status checkResult() const { return result_; }

    /// Begins the readiness check; `completion` runs on another thread during the next pump(), while
    /// `guard` lives. The completion must not call back into the service.
    void checkAndFixDependenciesAsync(Guard guard, Completion completion);
    /// Lets every waiting check complete and joins its thread. A failure thrown by a completion is rethrown
    /// here, on the main thread, once all of them have finished.
    void pump();
    /// Checks begun and not yet completed.
    [[nodiscard]] std::size_t pendingChecks() const { return checks_.size(); }

    /// Logs an event with no parameters.
    void logEvent(std::string_view name);
    /// Logs an event with one named integer parameter.
    void logEvent(std::string_view name, std::string_view parameter, std::int64_t value);
    /// Every event logged so far, in order.
    [[nodiscard]] const std::vector<LoggedEvent>& events() const { return events_; }

private:
    struct Check;

    void record(LoggedEvent event);

    engine::Trace& trace_;
    Status result_ = Status::Available;
    std::vector<std::unique_ptr<Check>> checks_;
    std::vector<LoggedEvent> events_;
};

}  // namespace analytics
