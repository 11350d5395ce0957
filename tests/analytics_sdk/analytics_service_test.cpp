/*
 * Exercises dependency checks that complete on another thread, and event logging that goes to the
 * trace and to a kept list. A started check waits, counted by pendingChecks, until pump lets it
 * complete. Pump returns after the completions have run, so the tests can read captured variables
 * right after it.
 */
#include "platform/analytics_sdk/analytics_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using analytics::AnalyticsService;
using analytics::Status;

class AnalyticsTest : public ::testing::Test {
protected:
    AnalyticsTest() {
        trace.listen([this](std::string_view kind, const nlohmann::json& fields) {
            lines.push_back({{"kind", kind}, {"fields", fields}});
        });
    }

    engine::Trace trace;
    std::vector<nlohmann::json> lines;
    // Declared after trace and lines, so it is destroyed before them and can still use both while
    // it shuts down.
    AnalyticsService service{trace};
    std::shared_ptr<int> owner = std::make_shared<int>(0);
};

TEST_F(AnalyticsTest, CheckCompletesOnAnotherThreadDuringTheNextPump) {
    // Atomic because this thread reads it while the other one may be running. The handler sets it
    // last, so once it reads true the two plain optionals are complete and can be read without a
    // lock.
    std::atomic<bool> done{false};
    std::optional<std::thread::id> thread;
    std::optional<Status> status;
    service.checkAndFixDependenciesAsync(owner, [&](Status s) {
        thread = std::this_thread::get_id();
        status = s;
        done = true;
    });
    // Without the pause, the next check could pass merely because the new thread had not started
    // yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread is up, and holds off
    EXPECT_FALSE(done);
    EXPECT_EQ(service.pendingChecks(), 1u);
    service.pump();
    ASSERT_TRUE(done) << "completed by the end of the pump";
    EXPECT_NE(*thread, std::this_thread::get_id());
    EXPECT_EQ(status, Status::Available);
    EXPECT_EQ(service.pendingChecks(), 0u);
}

TEST_F(AnalyticsTest, StatusIsTheOneSetWhenTheCheckBegan) {
    std::vector<Status> got;
    const auto record = [&](Status s) { got.push_back(s); };  // pump runs completions one at a time
    service.checkAndFixDependenciesAsync(owner, record);
    // The next check reports UnavailableMissing because no other result has been set. The first
    // one keeps Available, although it has not completed yet.
    service.setReady(false);
    service.checkAndFixDependenciesAsync(owner, record);
    service.setCheckResult(Status::UnavailableUpdating);
    service.checkAndFixDependenciesAsync(owner, record);
    // Changing the state once more before the pump tells a status captured at the start from one
    // read at completion.
    service.setReady(true);
    service.pump();
    EXPECT_EQ(got, (std::vector<Status>{Status::Available, Status::UnavailableMissing,
                                        Status::UnavailableUpdating}));
}

TEST_F(AnalyticsTest, ExpiredGuardDropsTheCompletion) {
    bool called = false;
    service.checkAndFixDependenciesAsync(owner, [&](Status) { called = true; });
    // The fixture holds the only strong reference, so the guard expires while the check is
    // waiting.
    owner.reset();
    service.pump();
    EXPECT_FALSE(called);
}

TEST_F(AnalyticsTest, CompletionFailureSurfacesOnTheMainThreadAfterAllChecks) {
    bool secondRan = false;
    // An exception that left a thread's function would end the whole program, so it has to be
    // caught there and carried over to pump, which rethrows it once the second check has run too.
    service.checkAndFixDependenciesAsync(owner, [](Status) { throw std::runtime_error("handler bug"); });
    service.checkAndFixDependenciesAsync(owner, [&](Status) { secondRan = true; });
    EXPECT_THROW(service.pump(), std::runtime_error);
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(service.pendingChecks(), 0u);
}

TEST(AnalyticsServiceLifetime, DestructorJoinsWaitingChecksWithoutCompleting) {
    engine::Trace trace;
    auto owner = std::make_shared<int>(0);
    bool called = false;
    {
        // The inner block destroys the service with a check still waiting and no pump called.
        // owner outlives it, so an expired guard cannot be the reason that the handler did not
        // run.
        AnalyticsService service(trace);
        service.checkAndFixDependenciesAsync(owner, [&](Status) { called = true; });
    }
    EXPECT_FALSE(called);
}

TEST_F(AnalyticsTest, EventsAreTracedAndKept) {
    service.logEvent("LevelStart", "level_id", 1);
    // Without a parameter, the trace still carries params, as an empty object and not as null or a
    // left-out field.
    service.logEvent("LevelComplete50");
    // The value is above the 32-bit maximum of 2,147,483,647, so narrowing it anywhere on the way
    // would change it and fail the comparisons.
    service.logEvent("big", "micros", 5'000'000'000LL);
    EXPECT_EQ(
        lines,
        (std::vector<nlohmann::json>{
            {{"kind", "analytics"}, {"fields", {{"event", "LevelStart"}, {"params", {{"level_id", 1}}}}}},
            {{"kind", "analytics"},
             {"fields", {{"event", "LevelComplete50"}, {"params", nlohmann::json::object()}}}},
            {{"kind", "analytics"},
             {"fields", {{"event", "big"}, {"params", {{"micros", 5'000'000'000LL}}}}}}}));
    using Logged = AnalyticsService::LoggedEvent;
    EXPECT_EQ(service.events(), (std::vector<Logged>{{"LevelStart", {{"level_id", 1}}},
                                                     {"LevelComplete50", {}},
                                                     {"big", {{"micros", 5'000'000'000LL}}}}));
}

TEST(AnalyticsStatus, Names) {
    EXPECT_EQ(analytics::statusName(Status::Available), "Available");
    EXPECT_EQ(analytics::statusName(Status::UnavailableMissing), "UnavailableMissing");
    EXPECT_EQ(analytics::statusName(Status::UnavailableUpdating), "UnavailableUpdating");
}

}  // namespace
