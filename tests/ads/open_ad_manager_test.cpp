/*
 * Checks the app-open ad manager against the fixture's ad network by reading what it leaves in the
 * journal, in its own flags and in the time scale. A test starts the controller, opens the menu
 * scene so that a manager starts, and runs frames so the network can deliver its events. The
 * controller has to come first, because a manager started without one makes no ad calls. A mark
 * taken before a step limits the later counts to what that step caused.
 */
#include "ads/open_ad_manager.h"

#include <string>

#include "ads/ad_test_ids.h"
#include "ads/ads_fixture.h"
#include "platform/ads_sdk/app_open_ad.h"

namespace {

using game::OpenAdManager;

// The controller on its persistent object, then a menu scene holding the app-open manager.
class OpenAdManagerTest : public AdsTest {
protected:
    // Nothing loads here: the scenes are only registered. The unit id differs from the
    // controller's "unit-appopen", so journal entries tell the two apart. "Empty" has no manager,
    // so loading it takes the menu's manager away.
    OpenAdManagerTest() {
        engine.scenes().registerScene("Menu", [](engine::Scene& s) {
            s.root("OpenAdManager")->addComponent<OpenAdManager>()->AppOpen_ID = "unit-menu";
        });
        engine.scenes().registerScene("Empty", [](engine::Scene& s) { s.root("Nothing"); });
    }
    void openMenu() { engine.scenes().loadImmediately("Menu"); }
    // Dereferences the static instance, so call it only after openMenu().
    [[nodiscard]] OpenAdManager& manager() const { return *OpenAdManager::instance; }
};

// The loads counted are the load-and-show requests plus one more load: 1 + 1 = 2 on the first
// start, 2 + 1 = 3 on a later one.
TEST_F(OpenAdManagerTest, FirstStartEverMakesOneLoadAndShowEveryLaterStartTwo) {
    startController();
    struct Start {
        int loads;
        int firstTimeWrites;
    };
    // Two app-open managers starting one after the other, as two menu visits of two app runs would.
    for (const auto& expected : {Start{2, 1}, Start{3, 0}}) {
        SCOPED_TRACE(expected.loads);
        // The journal keeps growing across passes; without a fresh mark the second pass would
        // count 2 + 3 = 5 loads.
        const auto from = mark();
        openMenu();
        run(kFrame);
        EXPECT_EQ(count("call load appOpen unit-menu", from), expected.loads);
        EXPECT_EQ(count("store firstTime 1", from), expected.firstTimeWrites);
        // Ends this manager so the next pass starts a new one, while the stored firstTime stays.
        engine.scenes().loadImmediately("Empty");
    }
    EXPECT_EQ(engine.getInt("firstTime"), 1);
}

TEST_F(OpenAdManagerTest, TestModeOfTheControllerGivesTheManagerTheTestId) {
    // Must be set before the controller starts, since buildAds copies it into the controller as
    // the scene is built.
    testMode = true;
    startController();
    openMenu();
    run(kFrame);
    EXPECT_EQ(manager().AppOpen_ID, game::test_ids::appOpen);
}

TEST_F(OpenAdManagerTest, TheLaunchAdFreezesTimeAndOneArrivingWhileItIsOnScreenIsHeldNotShown) {
    startController();
    // A scale that is neither 0 nor 1 lets the last check tell "set to 1" from "put back as it
    // was". The network runs on real time, so its deliveries go on while game time is slowed or
    // frozen.
    engine.setTimeScale(0.5f);
    openMenu();
    run(0.25);
    EXPECT_EQ(count("call show appOpen unit-menu"), 1);
    EXPECT_EQ(count("log App open ad loaded with no errors"), 1);
    EXPECT_TRUE(manager().isShowingAd);
    EXPECT_EQ(engine.timeScale(), 0.0f);

    const auto from = mark();
    manager().LoadAd_Show1();
    run(0.25);
    EXPECT_EQ(count("event loaded appOpen unit-menu", from), 1);
    EXPECT_EQ(count("call show appOpen unit-menu", from), 0);
    EXPECT_TRUE(manager().IsAdAvailable());

    net.closeTop();
    run(0.05);
    EXPECT_EQ(count("log Closed app open ad", from), 1);
    EXPECT_EQ(engine.timeScale(), 1.0f) << "restored to 1, not to what it was before the ad";
    EXPECT_FALSE(manager().isShowingAd);
    EXPECT_FALSE(manager().IsAdAvailable()) << "the held ad is dropped with the dismissal";
    // One load is from LoadAd_Show1 above, the other is requested when the ad closes. Three frames
    // are too few for that replacement to arrive, so no ad is available yet.
    EXPECT_EQ(count("call load appOpen unit-menu", from), 2);
}

// On a later start both load-and-show requests complete in one frame, before the first presented event:
// the second is held, so one of the manager's ads is on screen and its close gives time back.
TEST_F(OpenAdManagerTest, TwoLoadAndShowsArrivingInOneFramePutOneAdOnScreen) {
    startController();
    // Makes this a later start without playing a first one.
    engine.setInt("firstTime", 1);
    openMenu();
    run(0.25);
    EXPECT_EQ(count("event loaded appOpen unit-menu"), 3);
    EXPECT_EQ(count("call show appOpen unit-menu"), 1);
    EXPECT_EQ(net.screenDepth(), 1u);
    EXPECT_TRUE(manager().isShowingAd);
    EXPECT_FALSE(manager().isPresentingAd);
    EXPECT_TRUE(manager().IsAdAvailable()) << "the later arrival is held";

    const auto from = mark();
    net.closeTop();
    run(0.05);
    EXPECT_EQ(net.screenDepth(), 0u) << "nothing of the manager's is left under the closed ad";
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_TRUE(matching("call show", from).empty());

    // A return to the foreground while the next ad is being presented does not stack a second one.
    run(0.3);
    // The replacement requested at the close must have arrived, or the two calls below would have
    // nothing to show.
    ASSERT_TRUE(manager().IsAdAvailable());
    manager().ShowAd1IfAvailable();
    manager().ShowAd1IfAvailable();
    run(0.05);
    EXPECT_EQ(count("call show appOpen unit-menu", from), 1);
    EXPECT_EQ(net.screenDepth(), 1u);
}

TEST_F(OpenAdManagerTest, AReturnToTheForegroundMakesBothManagersShowTheirOwnAd) {
    startController();
    openMenu();
    run(0.25);
    net.closeTop();  // the launch ad
    run(0.3);
    // Both managers need an ad in hand before the app state changes, otherwise a missing show
    // would prove nothing.
    ASSERT_TRUE(manager().IsAdAvailable());
    ASSERT_TRUE(ads().IsAdAvailable());

    const auto from = mark();
    net.setAppState(adsdk::AppState::Background);
    run(0.05);
    EXPECT_EQ(count("log App State is Background", from), 1);
    EXPECT_TRUE(matching("call show", from).empty());

    net.setAppState(adsdk::AppState::Foreground);
    run(0.05);
    EXPECT_EQ(count("log App State is Foreground", from), 1);
    EXPECT_EQ(count("call show appOpen unit-menu", from), 1);
    EXPECT_EQ(count("call show appOpen unit-appopen", from), 1);
    // The two ads are stacked, one from each manager.
    EXPECT_EQ(net.screenDepth(), 2u);
}

TEST_F(OpenAdManagerTest, AFailedPresentationDropsTheAdRequestsAnotherAndKeepsTime) {
    startController();
    net.setPresentationOk(false);
    openMenu();
    run(0.25);
    EXPECT_EQ(count("log Failed to present the ad (reason: The ad failed to present)"), 1);
    EXPECT_FALSE(manager().isShowingAd);
    EXPECT_FALSE(manager().IsAdAvailable());
    EXPECT_EQ(engine.timeScale(), 1.0f);
    // Two loads from the first start and one more after the failure.
    EXPECT_EQ(count("call load appOpen unit-menu"), 3);
}

TEST_F(OpenAdManagerTest, CallbacksForAManagerThatIsGoneAreDropped) {
    startController();
    openMenu();
    // Long enough to send the requests and too short for an answer: both loaded events must fall
    // after the mark below.
    run(0.1);  // its loads are under way
    engine.scenes().loadImmediately("Empty");

    const auto from = mark();
    run(0.3);
    // The network still delivers both loads; what must not happen is the manager acting on them.
    EXPECT_EQ(count("event loaded appOpen unit-menu", from), 2);
    EXPECT_TRUE(matching("call show", from).empty());
    EXPECT_EQ(count("log App open ad loaded with no errors", from), 0);
    net.setAppState(adsdk::AppState::Foreground);
    run(0.05);
    EXPECT_EQ(count("log App State is Foreground", from), 0);
    EXPECT_EQ(net.appStateNotifier().stateChanged.handlerCount(), 1u) << "only the controller's is left";
}

TEST_F(OpenAdManagerTest, WithoutTheControllerNothingOfTheManagersStarts) {
    openMenu();
    run(0.5);
    EXPECT_TRUE(matching("call ").empty());
    // The first start is not used up when the manager could not start.
    EXPECT_FALSE(engine.hasKey("firstTime"));
    EXPECT_EQ(net.appStateNotifier().stateChanged.handlerCount(), 0u);
    EXPECT_EQ(matching("error ").size(), 1u);
}

}  // namespace
