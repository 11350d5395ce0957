/*
 * Drives the ad controller against a simulated ad network and checks its behaviour mainly through
 * a journal of text lines. A typical test starts the controller, takes a journal position with
 * mark(), acts, and then compares the lines added since with matching(), count() or a slice of the
 * journal. Loads and presentations complete as run() advances time, so tests step 0.3 s before
 * relying on a new load and 0.05 or 0.1 s before relying on an ad being on screen. Requests are
 * journalled at once, which lets a test tell "asked for" from "arrived".
 */
#include "ads/ad_controller.h"

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_test_ids.h"
#include "ads/ads_fixture.h"
#include "platform/ads_sdk/banner_view.h"
#include "platform/ads_sdk/interstitial_ad.h"
#include "platform/ads_sdk/rewarded_ad.h"
#include "platform/engine/missing_reference.h"

namespace {

using game::Ad_Controller;

// The three lines one banner request leaves, in order. The hide follows the load request directly,
// so a banner that finishes loading does not appear by itself.
std::vector<std::string> bannerRequest(const std::string& corner, const std::string& unit) {
    return {"call create banner " + corner + " " + unit, "call load banner " + corner + " " + unit,
            "call hide banner " + corner + " " + unit};
}

// ---- start-up and initialisation ----

TEST_F(AdsTest, StartUpWaitsRealTimeThenRequestsEverySlotInOrder) {
    engine.scenes().loadImmediately("Ads");
    // Frozen game time must not hold the start-up back.
    engine.setTimeScale(0.0f);
    // 1.45 s stays just short of the 1.5-s wait, so no call may exist yet. The next 0.1 s brings
    // the total to 1.55 s and triggers the requests.
    run(1.45);
    EXPECT_TRUE(matching("call ").empty());
    EXPECT_FALSE(ads().isAdInitialized);

    run(0.1);
    // The network's initialise call is traced too, first.
    std::vector<std::string> expected{"call initialize", "call load appOpen unit-appopen",
                                      "call create interstitial unit-interstitial",
                                      "call load interstitial unit-interstitial"};
    // Adds three lines for each of four corners to the four above, 16 in all. The whole list is
    // compared, so a changed order, an extra call or a lost one fails the test.
    for (const auto& [corner, unit] :
         std::vector<std::pair<std::string, std::string>>{{"topRight", kBannerUnit},
                                                          {"topLeft", kBannerUnit},
                                                          {"bottomRight", kLargeUnit},
                                                          {"bottomLeft", kLargeUnit}}) {
        const auto calls = bannerRequest(corner, unit);
        expected.insert(expected.end(), calls.begin(), calls.end());
    }
    EXPECT_EQ(matching("call "), expected);
    EXPECT_TRUE(ads().isAdInitialized);
    EXPECT_EQ(net.appStateNotifier().stateChanged.handlerCount(), 1u);

    struct Slot {
        std::shared_ptr<adsdk::BannerView> view;
        adsdk::AdSize size;
        const bool* loaded;
    };
    // The requests have only been made so far; this step lets them finish, so that the loaded
    // flags and views can be checked.
    run(0.3);
    for (const auto& slot :
         {Slot{ads().smallbannerRightView, adsdk::AdSize::Banner320x50, &ads().SmallBannerRightLoaded},
          Slot{ads().smallbannerLeftView, adsdk::AdSize::Banner320x50, &ads().SmallBannerLeftLoaded},
          Slot{ads().LargeBannerRightView, adsdk::AdSize::MediumRectangle300x250,
               &ads().LargeBannerRightLoaded},
          Slot{ads().LargeBannerLeftView, adsdk::AdSize::MediumRectangle300x250,
               &ads().LargeBannerLeftLoaded}}) {
        ASSERT_TRUE(slot.view);
        EXPECT_EQ(slot.view->size(), slot.size);
        EXPECT_FALSE(slot.view->visible()) << "a requested banner stays hidden until shown";
        EXPECT_TRUE(*slot.loaded);
    }
    EXPECT_TRUE(ads().interstitialAd->isLoaded());
    EXPECT_TRUE(ads().IsAdAvailable());
}

TEST_F(AdsTest, TestModeSwapsInTheNetworksTestIdsAndBothBannerSizesShareOne) {
    // Has to be set before the controller starts, since the ids are swapped during start-up. The
    // last two checks look at a view and a request, to prove that the swapped ids are used and not
    // just stored.
    testMode = true;
    startController();
    EXPECT_EQ(ads().interstitial_lD, game::test_ids::interstitial);
    EXPECT_EQ(ads().bannerID, game::test_ids::banner);
    EXPECT_EQ(ads().LargeBannerID, game::test_ids::banner);
    EXPECT_EQ(ads().RewardedAdID, game::test_ids::rewarded);
    EXPECT_EQ(ads().appOpnId, game::test_ids::appOpen);
    EXPECT_EQ(ads().LargeBannerLeftView->unit(), game::test_ids::banner);
    EXPECT_EQ(count("call load appOpen " + std::string(game::test_ids::appOpen)), 1);
}

TEST_F(AdsTest, ASecondControllerDestroysItsOwnObjectAndTheFirstLivesOn) {
    startController();
    const engine::Ref<Ad_Controller> first = Ad_Controller::Instance;
    const auto firstObject = first->gameObject();
    EXPECT_TRUE(firstObject->dontDestroyOnLoad());

    engine.scenes().loadImmediately("Ads");  // a later scene with its own ads-manager object
    const engine::Ref<engine::SceneObject> secondObject = engine.scenes().active().roots().at(0);
    // The duplicate is only marked at this point. It is really gone after the frames run below,
    // which is why alive() is checked later.
    EXPECT_TRUE(secondObject->markedForDestruction());
    EXPECT_TRUE(Ad_Controller::Instance == first);

    const auto from = mark();
    run(kFrame);
    EXPECT_EQ(engine.scheduler().runningSequences(), 0u) << "the duplicate does nothing more: no start-up";
    // Longer than the 1.5-s wait, so a start-up begun by the duplicate would have left its calls
    // in the journal by now.
    run(2.0);
    EXPECT_FALSE(secondObject.alive());
    EXPECT_TRUE(firstObject.alive());
    EXPECT_TRUE(Ad_Controller::exists());
    EXPECT_TRUE(matching("call ", from).empty());
}

// ---- the guards, in their order ----

TEST_F(AdsTest, StartedOfflineTheFirstShowOnlyInitialisesAndALaterOneShows) {
    // Set before the start so that the wait ends offline, which leaves the controller
    // uninitialised.
    engine.app().setInternetReachable(false);
    startController();
    EXPECT_FALSE(ads().isAdInitialized);

    ads().ShowSmallBannerRight();
    ads().ShowInterstitial();
    ads().HideSmallBannerRight();
    EXPECT_TRUE(matching("call ").empty()) << "offline shows do nothing, and nothing is queued";
    EXPECT_FALSE(ads().isAdInitialized);

    engine.app().setInternetReachable(true);
    ads().HideSmallBannerRight();
    EXPECT_TRUE(matching("call ").empty()) << "a hide of a banner that never loaded starts nothing";

    // This show finds nothing initialised, so it makes the requests and shows no banner. The
    // request to show is not remembered: after the load, a second call is needed.
    ads().ShowSmallBannerRight();
    EXPECT_TRUE(ads().isAdInitialized);
    EXPECT_EQ(count("call create banner topRight unit-banner"), 1);
    EXPECT_EQ(count("call show banner topRight unit-banner"), 0);

    run(0.3);
    ads().ShowSmallBannerRight();
    EXPECT_EQ(count("call show banner topRight unit-banner"), 1);
    EXPECT_TRUE(ads().smallbannerRightView->visible());
}

// Member pointers let one loop run the same checks on all four placements. Comparing the complete
// list of calls, and not just counting one line, also proves that no other corner is touched.
TEST_F(AdsTest, EachPlacementShowsOnlineAndHidesOfflineInItsOwnCorner) {
    struct Placement {
        void (Ad_Controller::*show)();
        void (Ad_Controller::*hide)();
        std::string corner;
        std::string unit;
    };
    startController();
    for (const auto& p : {Placement{&Ad_Controller::ShowSmallBannerRight,
                                    &Ad_Controller::HideSmallBannerRight, "topRight", kBannerUnit},
                          Placement{&Ad_Controller::ShowSmallBannerLeft, &Ad_Controller::HideSmallBannerLeft,
                                    "topLeft", kBannerUnit},
                          Placement{&Ad_Controller::ShowLargeBannerRight,
                                    &Ad_Controller::HideLargeBannerRight, "bottomRight", kLargeUnit},
                          Placement{&Ad_Controller::ShowLargeBannerLeft, &Ad_Controller::HideLargeBannerLeft,
                                    "bottomLeft", kLargeUnit}}) {
        SCOPED_TRACE(p.corner);
        engine.app().setInternetReachable(true);
        auto from = mark();
        (ads().*p.show)();
        EXPECT_EQ(matching("call ", from),
                  std::vector<std::string>{"call show banner " + p.corner + " " + p.unit});

        // The banner is already loaded here, so the missing network alone stops the show. Hiding
        // must still work, or a banner would stay on screen after the connection drops. The show
        // adds no line, so both checks can use the same mark.
        engine.app().setInternetReachable(false);
        from = mark();
        (ads().*p.show)();
        EXPECT_TRUE(matching("call ", from).empty());
        (ads().*p.hide)();
        EXPECT_EQ(matching("call ", from),
                  std::vector<std::string>{"call hide banner " + p.corner + " " + p.unit});
    }
}

// Times from the scene load: the first show comes at 0.5 s and initialises, the second at 1.0 s
// finds its banner loaded, and at 1.6 s the wait has ended and initialised again.
TEST_F(AdsTest, AShowBeforeTheWaitEndsInitialisesAtOnceAndTheWaitInitialisesAgain) {
    engine.scenes().loadImmediately("Ads");
    run(0.5);
    ads().ShowSmallBannerRight();
    EXPECT_TRUE(ads().isAdInitialized);
    EXPECT_EQ(count("call create banner topRight unit-banner"), 1);
    EXPECT_EQ(count("call show banner topRight unit-banner"), 0);

    run(0.5);
    ads().ShowSmallBannerRight();
    EXPECT_EQ(count("call show banner topRight unit-banner"), 1);

    run(0.6);  // past the 1.5-s wait: everything is requested anew, the flags cleared first
    EXPECT_EQ(count("call destroy banner topRight unit-banner"), 1);
    EXPECT_EQ(count("call destroy interstitial unit-interstitial"), 1);
    // Counted from the beginning of the journal, so 2 means one request from the early show and
    // one from the wait.
    EXPECT_EQ(count("call create banner bottomLeft unit-large"), 2);
    EXPECT_EQ(count("call load appOpen unit-appopen"), 2);
    EXPECT_FALSE(ads().SmallBannerRightLoaded);
    // The second initialisation must not leave a second subscription behind, or one return to the
    // foreground would be handled twice.
    EXPECT_EQ(net.appStateNotifier().stateChanged.handlerCount(), 1u);

    const auto from = mark();
    ads().ShowSmallBannerRight();
    EXPECT_TRUE(matching("call show", from).empty()) << "the new view has not loaded yet";
    run(0.3);
    ads().ShowSmallBannerRight();
    EXPECT_EQ(count("call show banner topRight unit-banner", from), 1);
}

// ---- interstitial ----

TEST_F(AdsTest, ClosingTheInterstitialFiresTheEventOnceAndRequestsNothingByItself) {
    startController();
    int closed = 0;
    ads().OnAdClosedEvent.addListener([&] { ++closed; });
    const auto from = mark();
    ads().ShowInterstitial();
    run(0.1);
    // closeTop() acts on whatever is on top, so the test stops here if that is not the
    // interstitial.
    ASSERT_EQ(net.onScreen(), adsdk::Format::Interstitial);

    net.closeTop();
    run(0.1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(matching("call create", from).empty());
    EXPECT_TRUE(ads().interstitialAd) << "the closed interstitial stays held";

    // The held ad has been used up, so this call adds nothing and the count stays at the 1 from
    // the first show.
    ads().ShowInterstitial();
    EXPECT_EQ(count("call show interstitial unit-interstitial", from), 1)
        << "a spent interstitial is not shown";

    // Called directly because closing did not lead to it. It destroys the spent ad and requests a
    // new one, with the load as the last call.
    ads().HandleInterstitialClosed();
    EXPECT_EQ(matching("call ", from).back(), "call load interstitial unit-interstitial");
    EXPECT_EQ(count("call destroy interstitial unit-interstitial", from), 1);
}

// ---- rewarded ----

TEST_F(AdsTest, RewardedCallbackRunsRightAfterTheShowAndBeforeAnyReward) {
    startController();
    int callbacks = 0;
    int rewards = 0;
    // Writes into the same journal as the network calls and the log, so the callback's place among
    // them can be compared exactly.
    const auto callback = [&] {
        ++callbacks;
        note("callback");
    };
    ads().OnUserEarnedRewardEvent.addListener([&] {
        ++rewards;
        note("reward granted");
    });

    engine.app().setInternetReachable(false);
    auto from = mark();
    ads().showRewardedAd(callback);
    // Comparing positions is stricter than searching for calls: a single added line of any kind
    // would fail.
    EXPECT_EQ(mark(), from) << "offline: no request, no callback, no line";

    engine.app().setInternetReachable(true);
    ads().showRewardedAd(callback);
    // "RewardedAdLoaded" is logged as soon as the request is made, while the ad is still loading,
    // so do not take that line as a sign that an ad is ready.
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(from), journal.end()),
              (std::vector<std::string>{"call create rewarded unit-rewarded",
                                        "call load rewarded unit-rewarded", "log RewardedAdLoaded"}))
        << "the first call only requests";
    const auto loading = ads().rewardedAd;
    ads().showRewardedAd(callback);
    EXPECT_NE(ads().rewardedAd, loading) << "a call while loading drops the loading ad for a new one";
    EXPECT_EQ(callbacks, 0);

    run(0.3);
    from = mark();
    ads().showRewardedAd(callback);
    // One call shows the ad, runs the callback and refills the slot, all before time moves on. The
    // callback therefore means "shown", not "rewarded", and rewards is still 0 below.
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(from), journal.end()),
              (std::vector<std::string>{"call show rewarded unit-rewarded", "callback",
                                        "log Show_RewardedAdLoaded", "call create rewarded unit-rewarded",
                                        "call load rewarded unit-rewarded", "log RewardedAdLoaded"}));
    EXPECT_EQ(rewards, 0);

    // Gives the ad time to come on screen before its reward is earned.
    run(0.1);
    net.earnReward();
    run(0.1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(rewards, 1) << "the shown ad's reward arrives although the slot was refilled";
    // The listener's line must directly follow the network's reward event, with nothing logged or
    // requested in between.
    EXPECT_EQ(indexOf("reward granted"), indexOf("event reward rewarded unit-rewarded") + 1);
}

TEST_F(AdsTest, RewardedFailuresAreLoggedWithTheirDescriptionAndEndTheOperation) {
    startController();
    // The first call only requests an ad, so the empty callback is not run. The ad is loaded by
    // the time the throwing callback is passed in.
    ads().showRewardedAd({});
    run(0.3);
    const auto from = mark();
    ads().showRewardedAd([] { throw engine::MissingReference("reward panel gone"); });
    EXPECT_EQ(count("log reward panel gone", from), 1);
    // The callback runs before the refill, so its exception skips the new request; the slot is not
    // refilled by this call.
    EXPECT_TRUE(matching("call create rewarded", from).empty());

    // The reward path has its own handling of exceptions. The handler is called directly, so no ad
    // has to be on screen for this.
    ads().OnUserEarnedRewardEvent.addListener([] { throw engine::MissingReference("coin label gone"); });
    ads().HandleUserEarnedReward(adsdk::RewardedAd::kReward);
    EXPECT_EQ(count("log coin label gone", from), 1);
}

// ---- app-open ----

TEST_F(AdsTest, AppOpenAdShowsItsBackgroundWhileOnScreenAndReloadsAfterDismissal) {
    startController();
    ASSERT_TRUE(ads().IsAdAvailable());
    const auto background = ads().AppOpenbackGround;

    auto from = mark();
    ads().ShowAdIfAvailable();
    run(0.05);
    EXPECT_TRUE(ads().isShowingAd);
    EXPECT_TRUE(background->activeSelf());
    EXPECT_EQ(matching("log ", from),
              (std::vector<std::string>{"log Displayed app open ad", "log Recorded ad impression",
                                        "log Received paid event. (currency: USD, value: 2500"}));
    // A different entry point from the one above, but it obeys the same guard: the count of shows
    // stays at 1.
    ads().ShowAppOpenAd();
    EXPECT_EQ(count("call show appOpen unit-appopen", from), 1) << "nothing more while one is showing";

    // A new mark leaves out the load made at start-up, so the 1 counted below is the reload caused
    // by closing.
    from = mark();
    net.closeTop();
    run(0.05);
    EXPECT_EQ(count("log Closed app open ad", from), 1);
    EXPECT_FALSE(ads().isShowingAd);
    EXPECT_FALSE(background->activeSelf());
    // The reload has been requested but not finished: the ad is unavailable here and available
    // again 0.3 s later.
    EXPECT_FALSE(ads().IsAdAvailable());
    EXPECT_EQ(count("call load appOpen unit-appopen", from), 1);
    run(0.3);
    EXPECT_TRUE(ads().IsAdAvailable());
}

TEST_F(AdsTest, AFailedAppOpenPresentationDropsTheAdAndLeavesTheBackgroundAsItWas) {
    startController();
    const auto background = ads().AppOpenbackGround;
    // Switched on by hand so that the check at the end means something: if the failure path hid
    // the background, it would be inactive by then.
    background->setActive(true);
    // Set after the start so that the ad still loads normally and only its presentation fails.
    net.setPresentationOk(false);

    const auto from = mark();
    ads().ShowAdIfAvailable();
    run(0.05);
    EXPECT_EQ(count("log Failed to present the ad (reason: The ad failed to present)", from), 1);
    EXPECT_FALSE(ads().IsAdAvailable());
    EXPECT_FALSE(ads().isShowingAd);
    EXPECT_TRUE(background->activeSelf());
    EXPECT_EQ(count("call load appOpen unit-appopen", from), 1);
}

TEST_F(AdsTest, AppOpenLoadFailureIsLoggedAndNotRetried) {
    // Set before the start so that the very first load is refused.
    net.setFill(false);
    startController();
    EXPECT_EQ(count("log Failed to load the ad. (reason: No fill)"), 1);
    EXPECT_FALSE(ads().IsAdAvailable());
    // Leaves a second for a retry to appear. The count covers the whole journal, so 1 is the
    // start-up request alone.
    run(1.0);
    EXPECT_EQ(count("call load appOpen unit-appopen"), 1);
}

// InitializeAds ran twice (a show before the wait ended): still one handler per notifier.
TEST_F(AdsTest, OneReturnToTheForegroundShowsTheAdOnceAfterTwoInitialisations) {
    engine.scenes().loadImmediately("Ads");
    run(0.5);
    // At 0.5 s this show finds nothing initialised and starts the first initialisation. The 1.3 s
    // that follow reach 1.8 s: past the wait at 1.5 s, with 0.3 s for the second ad to load.
    ads().ShowInterstitial();
    run(1.3);
    ASSERT_EQ(count("call load appOpen unit-appopen"), 2);
    ASSERT_TRUE(ads().IsAdAvailable());

    const auto from = mark();
    // Going to the background must show nothing; the return does. With two subscriptions, the
    // return would have asked for two shows.
    net.setAppState(adsdk::AppState::Background);
    run(0.05);
    EXPECT_TRUE(matching("call show", from).empty());
    net.setAppState(adsdk::AppState::Foreground);
    run(0.05);
    EXPECT_EQ(count("call show appOpen unit-appopen", from), 1);
    EXPECT_EQ(count("log Displayed app open ad", from), 1);

    // The counts of 1 also cover the closing handlers: one close is logged once and leads to one
    // reload.
    net.closeTop();
    run(0.05);
    EXPECT_EQ(count("log Closed app open ad", from), 1);
    EXPECT_EQ(count("call load appOpen unit-appopen", from), 1);
}

// Two show requests for one ad before it is presented: its handlers are subscribed once.
TEST_F(AdsTest, TwoShowRequestsForOneAdRunEachHandlerOnce) {
    startController();
    const auto from = mark();
    // No time passes between the two calls, so the first ad is not on screen yet and the guard
    // against a second show does not apply. Both requests reach the network.
    ads().ShowAdIfAvailable();
    ads().ShowAdIfAvailable();
    run(0.05);
    EXPECT_EQ(count("call show appOpen unit-appopen", from), 2);
    EXPECT_EQ(count("log Displayed app open ad", from), 1);
    // The second request finds the ad already used and fails. That failure causes the single
    // reload, as the first presentation has not been closed. Handlers subscribed twice would
    // double these counts.
    EXPECT_EQ(count("log Failed to present the ad (reason: The ad is not ready to be shown)", from), 1);
    EXPECT_EQ(count("call load appOpen unit-appopen", from), 1);
}

}  // namespace
