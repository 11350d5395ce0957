/*
 * Drives full-screen ads through loading, showing and closing on the fixture's hand-moved clock.
 * Showing and closing change the screen at once, while the events they cause reach subscribers
 * when a later frame pumps the network. The tests therefore check onScreen right after a call, and
 * handler results after frame or runFor. Handlers subscribed with the fixture's guard stay valid
 * for the whole test, since the fixture owns that token.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads_sdk/network_fixture.h"

namespace {

using adsdk::AdRequest;
using adsdk::Format;

class FullScreenTest : public NetworkTest {
protected:
    // Loading has to complete within 0.25 seconds of fixture time, which is 15 frames: 0.25 * 60 +
    // 0.5 is cut to 15. The expectation is not fatal, so a failed load is reported here and the
    // test goes on with the unloaded ad.
    template <class Ad>
    std::shared_ptr<Ad> loaded(std::shared_ptr<Ad> ad) {
        ad->load(AdRequest{});
        runFor(0.25);
        EXPECT_TRUE(ad->isLoaded());
        return ad;
    }
    // The network hands over an app open ad through a callback, already loaded, instead of
    // returning an object to load. The callback writes to a local variable by reference, so it
    // must have run by the time runFor ends; the pointer stays null if no ad came.
    std::shared_ptr<adsdk::AppOpenAd> loadedAppOpen() {
        std::shared_ptr<adsdk::AppOpenAd> ad;
        net.loadAppOpen("open", adsdk::ScreenOrientation::LandscapeLeft, AdRequest{}, guard(),
                        [&](auto a, const auto&) { ad = std::move(a); });
        runFor(0.25);
        EXPECT_NE(ad, nullptr);
        return ad;
    }
    /// Events delivered from here on.
    std::vector<std::string> newEvents() {
        auto all = events();
        // seen_ counts the events already returned. With 5 events collected and seen_ at 3, this
        // copies the last two, and seen_ becomes 5; another call with nothing new gives an empty
        // list. The offset stays valid because the fixture only appends to its lines.
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

private:
    std::size_t seen_ = 0;
};

TEST_F(FullScreenTest, InterstitialShowStaysOnScreenUntilClosed) {
    auto ad = loaded(net.createInterstitial("i"));
    int closed = 0;
    ad->closed.subscribe(guard(), [&] { ++closed; });
    // Drops the events of loading, so that the next comparison starts with the showing.
    newEvents();

    ad->show();
    EXPECT_EQ(net.onScreen(), Format::Interstitial) << "takes the screen at once";
    EXPECT_FALSE(ad->isLoaded()) << "a shown ad is spent";
    frame();
    EXPECT_EQ(newEvents(), (std::vector<std::string>{"interstitial presented", "interstitial impression"}));
    runFor(10.0);
    EXPECT_EQ(net.onScreen(), Format::Interstitial);
    EXPECT_EQ(closed, 0);

    net.closeTop();
    EXPECT_EQ(net.onScreen(), std::nullopt);
    EXPECT_EQ(closed, 0) << "the close event comes by pump";
    frame();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(newEvents(), (std::vector<std::string>{"interstitial closed"}));
    net.closeTop();  // nothing on screen: no effect
    frame();
    EXPECT_EQ(closed, 1);
}

TEST_F(FullScreenTest, PresentationFailureLeavesTheAdReady) {
    auto ad = loaded(net.createInterstitial("i"));
    std::vector<std::string> messages;
    ad->failedToPresent.subscribe(guard(), [&](const adsdk::AdError& e) { messages.push_back(e.message); });
    net.setPresentationOk(false);
    ad->show();
    EXPECT_EQ(net.onScreen(), std::nullopt);
    frame();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].empty());
    EXPECT_TRUE(ad->isLoaded());

    net.setPresentationOk(true);
    ad->show();
    // This failure takes the message count from 1 to 2, while the ad presented by the line above
    // keeps the screen.
    ad->show();  // already spent: fails to present
    frame();
    EXPECT_EQ(net.onScreen(), Format::Interstitial);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(FullScreenTest, NotLoadedAdFailsToPresent) {
    auto ad = net.createRewarded("r");
    // No frame runs between load and show, which keeps the ad in its loading state.
    ad->load(AdRequest{});
    int failed = 0;
    ad->failedToPresent.subscribe(guard(), [&](const adsdk::AdError&) { ++failed; });
    ad->show();  // still loading
    frame();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(net.onScreen(), std::nullopt);
}

TEST_F(FullScreenTest, AdsStackAndCloseTopClosesTheNewest) {
    auto inter = loaded(net.createInterstitial("i"));
    auto open = loadedAppOpen();
    std::vector<std::string> order;
    inter->closed.subscribe(guard(), [&] { order.push_back("interstitial closed"); });
    open->dismissed.subscribe(guard(), [&] { order.push_back("appOpen dismissed"); });

    inter->show();
    frame();
    open->show();
    EXPECT_EQ(net.screenDepth(), 2u);
    EXPECT_EQ(net.onScreen(), Format::AppOpen);
    net.closeTop();
    EXPECT_EQ(net.onScreen(), Format::Interstitial);
    net.closeTop();
    EXPECT_EQ(net.onScreen(), std::nullopt);
    // Both ads were closed since the last frame, so a single pump has to deliver the two events in
    // the order of closing.
    frame();
    EXPECT_EQ(order, (std::vector<std::string>{"appOpen dismissed", "interstitial closed"}));
}

TEST_F(FullScreenTest, AppOpenShowsPresentedImpressionPaidThenDismissed) {
    auto ad = loadedAppOpen();
    std::vector<std::string> order;
    std::optional<adsdk::AdValue> value;
    ad->presented.subscribe(guard(), [&] { order.push_back("presented"); });
    ad->impressionRecorded.subscribe(guard(), [&] { order.push_back("impression"); });
    ad->paid.subscribe(guard(), [&](const adsdk::AdValue& v) {
        order.push_back("paid");
        value = v;
    });
    ad->dismissed.subscribe(guard(), [&] { order.push_back("dismissed"); });
    newEvents();
    ad->show();
    frame();
    net.closeTop();
    frame();
    EXPECT_EQ(order, (std::vector<std::string>{"presented", "impression", "paid", "dismissed"}));
    EXPECT_EQ(newEvents(), (std::vector<std::string>{"appOpen presented", "appOpen impression",
                                                     "appOpen paid", "appOpen dismissed"}));
    // Fatal, because the next lines dereference the optional, which stays empty if no paid event
    // came.
    ASSERT_TRUE(value);
    EXPECT_FALSE(value->currencyCode.empty());
    EXPECT_GT(value->valueMicros, 0);
}

TEST_F(FullScreenTest, RewardOnlyForARewardedAdOnTopAndOncePerShowing) {
    auto rewarded = loaded(net.createRewarded("r"));
    auto inter = loaded(net.createInterstitial("i"));
    std::vector<adsdk::Reward> rewards;
    int dismissed = 0;
    rewarded->earnedReward.subscribe(guard(), [&](const adsdk::Reward& r) { rewards.push_back(r); });
    rewarded->dismissed.subscribe(guard(), [&] { ++dismissed; });

    net.earnReward();  // nothing on screen
    rewarded->show();
    inter->show();     // on top of the rewarded ad
    net.earnReward();  // the top one pays nothing
    frame();
    EXPECT_TRUE(rewards.empty());

    // With the interstitial gone, the rewarded ad is on top again. The first earnReward pays and
    // the second is ignored, as one showing pays at most once.
    net.closeTop();
    net.earnReward();
    net.earnReward();
    frame();
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_FALSE(rewards[0].type.empty());
    EXPECT_GT(rewards[0].amount, 0);

    net.closeTop();
    net.earnReward();  // closed: no longer on screen
    frame();
    EXPECT_EQ(rewards.size(), 1u);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(FullScreenTest, ReplacedRewardedAdOnScreenStillReportsItsReward) {
    auto rewarded = loaded(net.createRewarded("r"));
    int rewards = 0;
    rewarded->earnedReward.subscribe(guard(), [&](const adsdk::Reward&) { ++rewards; });
    rewarded->show();
    // The assignment drops the test's own reference to the shown ad. The reward can still arrive
    // only if something else keeps that ad alive while it is on screen.
    rewarded = net.createRewarded("r");  // the game refills its slot; the shown ad is on screen still
    net.earnReward();
    frame();
    EXPECT_EQ(rewards, 1);
}

TEST_F(FullScreenTest, DestroyedAdLeavesTheScreenSilently) {
    auto inter = loaded(net.createInterstitial("i"));
    int closed = 0;
    inter->closed.subscribe(guard(), [&] { ++closed; });
    inter->show();
    newEvents();
    // No frame has run since show, so the presented event is still undelivered here. Destroying
    // the ad must drop it along with any later close event.
    inter->destroy();
    EXPECT_EQ(net.onScreen(), std::nullopt);
    net.closeTop();
    runFor(0.5);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(newEvents().empty()) << "not even presented";
}

TEST_F(FullScreenTest, ClosedHandlerOfAGoneComponentIsNotCalled) {
    auto inter = loaded(net.createInterstitial("i"));
    auto component = std::make_shared<int>(0);
    int closed = 0;
    inter->closed.subscribe(component, [&] { ++closed; });
    inter->show();
    frame();
    // The token expires after the showing but before the close, so the closed event meets a dead
    // guard although the ad itself is still alive.
    component.reset();
    net.closeTop();
    frame();
    EXPECT_EQ(closed, 0);
}

}  // namespace
