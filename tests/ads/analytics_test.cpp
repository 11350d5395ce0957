/*
 * Drives the game's analytics logger through small scenes and checks what reaches the fixture's
 * journal. A test opens a scene holding the logger, runs a frame, calls its event methods through
 * `instance` and compares the entries that follow. Log lines and analytics events share that
 * journal, so their relative order can be checked as well as their text. Level events take their
 * number from the engine's store, so `levelNumber` must be written before the call.
 */
#include "ads/analytics.h"

#include <optional>
#include <string>
#include <vector>

#include "ads/ads_fixture.h"

namespace {

using game::ANALYTICS;

class AnalyticsTest : public AdsTest {
protected:
    AnalyticsTest() {
        engine.scenes().registerScene("Logger",
                                      [](engine::Scene& s) { s.root("logger")->addComponent<ANALYTICS>(); });
    }
    /// The logger's scene, with its first frame run.
    void openLogger() {
        engine.scenes().loadImmediately("Logger");
        // `run` rounds to whole frames: kFrame / kFrame is 1, so one tick runs, enough for the
        // first-frame steps.
        run(kFrame);
    }
    [[nodiscard]] ANALYTICS& logger() const { return *ANALYTICS::instance; }
};

TEST_F(AnalyticsTest, FirstFrameLogsTheLaunchEventWithoutWaitingForTheReadinessCheck) {
    engine.store().setInt("levelNumber", 7);
    engine.scenes().loadImmediately("Logger");
    run(kFrame);
    const auto launch = indexOf("analytics LevelStart {\"level_id\":1}");
    const auto ready = indexOf("log Analytics service is ready to use.");
    // `indexOf` gives the journal size for a missing entry, so these two checks prove presence
    // before the positions are compared.
    ASSERT_LT(launch, journal.size()) << "level_id is 1 whatever level is stored";
    ASSERT_LT(ready, journal.size());
    EXPECT_LT(launch, ready);
}

TEST_F(AnalyticsTest, AFailedReadinessCheckIsAnErrorLineAndEventsGoOn) {
    service.setCheckResult(analytics::Status::UnavailableMissing);
    openLogger();
    EXPECT_EQ(count("error Could not resolve all analytics service dependencies: UnavailableMissing"), 1);
    logger().levelFailAnalytics();
    EXPECT_EQ(count("analytics LevelFail0 {}"), 1);
}

TEST_F(AnalyticsTest, LevelEventsAreNamedByPrefixAndStoredNumberWithTheDebugLineFirst) {
    openLogger();
    struct Case {
        std::optional<int> stored;  // none: never written, reads 0
        std::string number;
    };
    struct Op {
        void (ANALYTICS::*call)();
        std::string prefix;
    };
    for (const auto& c : {Case{std::nullopt, "0"}, Case{7, "7"}, Case{50, "50"}}) {
        // The unwritten case must stay first: the store lives through the whole loop, so once 7 is
        // written the number is no longer absent.
        if (c.stored) engine.store().setInt("levelNumber", *c.stored);
        for (const auto& op : {Op{&ANALYTICS::levelStartAnalytics, "LevelStart"},
                               Op{&ANALYTICS::levelCompleteAnalytics, "LevelComplete"},
                               Op{&ANALYTICS::levelFailAnalytics, "LevelFail"}}) {
            SCOPED_TRACE(op.prefix + c.number);
            // Taken after the store write, so the range below holds just this call's entries. With
            // 7 stored, a fail call must give `log LevelFail7` and then `analytics LevelFail7 {}`.
            const auto from = mark();
            (logger().*op.call)();
            EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(from), journal.end()),
                      (std::vector<std::string>{"log " + op.prefix + c.number,
                                                "analytics " + op.prefix + c.number + " {}"}));
        }
    }
}

TEST_F(AnalyticsTest, FixedAndCallerNamedEventsCarryNoParameters) {
    openLogger();
    const auto from = mark();
    logger().PlayBtn_Analytics();
    logger().SelectCarbtn_Analytics();
    logger().MainMenu_Analytics();
    logger().Mode_Analytics("easy");
    logger().Mode_Analytics("Highway Mode 2");
    EXPECT_EQ(matching("analytics ", from),
              (std::vector<std::string>{"analytics PlayBtn {}", "analytics selectCarBtn {}",
                                        "analytics MainMenuOpened {}", "analytics easy {}",
                                        "analytics Highway Mode 2 {}"}));
}

TEST_F(AnalyticsTest, TheLastLoggerCreatedIsTheInstance) {
    engine.scenes().registerScene("TwoLoggers", [](engine::Scene& s) {
        s.root("first")->addComponent<ANALYTICS>();
        // Both loggers are alive; this one is added later and so replaces `first` as the instance.
        s.root("second")->addComponent<ANALYTICS>();
    });
    engine.scenes().loadImmediately("TwoLoggers");
    EXPECT_EQ(logger().gameObject()->name(), "second");
}

TEST_F(AnalyticsTest, WithoutAServiceEveryOperationDropsItsFailureSilently) {
    analytics::Analytics::install(nullptr);
    openLogger();
    EXPECT_EQ(matching("error ").size(), 1u) << "a first-frame failure ends the first-frame steps";
    const auto from = mark();
    logger().levelStartAnalytics();
    logger().PlayBtn_Analytics();
    logger().Mode_Analytics("easy");
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(from), journal.end()),
              std::vector<std::string>{"log LevelStart0"});
    // Still the one failure from the first frame: the three later calls let nothing escape to the
    // dispatcher.
    EXPECT_EQ(engine.dispatcher().failures(), 1u);
}

}  // namespace
