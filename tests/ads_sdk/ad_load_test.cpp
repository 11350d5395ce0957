/*
 * Checks when and how the ad network delivers the results of requests. A `load` queues an outcome
 * with a due time; the fixture's `frame` and `runFor` advance the clock and pump, and the pump
 * delivers what is due. Handlers and completions are tied to a guard and are dropped once its
 * owner is gone, while the ad itself still changes state and is traced. Further tests cover app
 * state, drawn banners, the dispatcher around deliveries and ads that outlive their network.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ads_sdk/network_fixture.h"

namespace {

using adsdk::AdPosition;
using adsdk::AdRequest;
using adsdk::AdSize;

// One run of the parameterized test: the network's settings and the text the banner's handlers
// should record, either `loaded` or the error's message.
struct LoadCase {
    bool fill;
    double latency;
    const char* outcome;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it
// must stay in the namespace of `LoadCase`.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << (c.fill ? "fill" : "no fill") << ", latency " << c.latency << " s";
}

class LoadOutcome : public NetworkTest, public ::testing::WithParamInterface<LoadCase> {};

// The outcome arrives on the first pump at or after request time + latency, never earlier, and only by pump.
TEST_P(LoadOutcome, ArrivesOnlyByPumpAtTheDueTime) {
    const auto [fill, latency, outcome] = GetParam();
    net.setFill(fill);
    net.setLoadLatency(latency);
    frame();
    const double requested = now;

    auto banner = net.createBanner("b", AdSize::Banner320x50, AdPosition::TopLeft);
    auto inter = net.createInterstitial("i");
    std::vector<std::string> got;
    banner->loaded.subscribe(guard(), [&] { got.push_back("loaded"); });
    banner->failedToLoad.subscribe(guard(), [&](const adsdk::AdError& e) { got.push_back(e.message); });
    banner->load(AdRequest{});
    inter->load(AdRequest{});
    EXPECT_TRUE(got.empty()) << "never inside the call";

    // Runs while the next frame would still fall short of the due time; 1e-9 absorbs the rounding
    // of summed frames. With 0.2 s at 60 fps this makes 11 silent frames, and the frame after the
    // loop is the twelfth. With zero latency the loop is skipped and the first frame delivers.
    while (now + kFrame < requested + latency - 1e-9) {
        frame();
        ASSERT_TRUE(got.empty()) << "early at " << now;
        ASSERT_FALSE(inter->isLoaded());
    }
    frame();
    EXPECT_GE(now + 1e-9, requested + latency);
    EXPECT_EQ(got, (std::vector<std::string>{outcome}));
    // The interstitial has no subscriber, so its outcome is read from its state; both ads were
    // requested under the same settings.
    EXPECT_EQ(inter->isLoaded(), fill);
    EXPECT_EQ(banner->hasAd(), fill);
    frame();
    EXPECT_EQ(got.size(), 1u) << "delivered once";
}

INSTANTIATE_TEST_SUITE_P(FillAndLatency, LoadOutcome,
                         ::testing::Values(LoadCase{true, 0.2, "loaded"}, LoadCase{false, 0.2, "No fill"},
                                           LoadCase{true, 0.5, "loaded"}, LoadCase{true, 0.0, "loaded"},
                                           LoadCase{false, 0.0, "No fill"}),
                         [](const auto& info) {
                             // Test names can't hold a decimal point, so the latency becomes whole
                             // milliseconds: 0.2 gives `Fill200ms`. Adding 0.5 before the cast
                             // rounds instead of cutting.
                             const auto ms = static_cast<int>(info.param.latency * 1000.0 + 0.5);
                             return std::string(info.param.fill ? "Fill" : "NoFill") + std::to_string(ms) +
                                    "ms";
                         });

TEST_F(NetworkTest, DefaultLatencyIsTwelveFramesAtSixtyFps) {
    frame();
    auto inter = net.createInterstitial("i");
    inter->load(AdRequest{});
    int frames = 0;
    // The cap ends the loop if the ad doesn't load, so the test fails on the count rather than
    // hanging.
    while (!inter->isLoaded() && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 12);
}

TEST_F(NetworkTest, WorldAtRequestTimeDecidesTheOutcome) {
    auto first = net.createInterstitial("i");
    first->load(AdRequest{});
    // Changed after the first request, so these settings apply just to the second. At 0.25 s the
    // first has arrived with the default latency, and the second, due at 5 s, has not even failed
    // yet.
    net.setFill(false);
    net.setLoadLatency(5.0);
    auto second = net.createInterstitial("i");
    second->load(AdRequest{});
    runFor(0.25);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_FALSE(second->isLoaded());
    EXPECT_EQ(events(), (std::vector<std::string>{"interstitial loaded"}));
}

TEST_F(NetworkTest, SameDueTimeKeepsQueueOrderAndEarlierDueGoesFirst) {
    net.setLoadLatency(0.5);
    auto slow = net.createBanner("slow", AdSize::Banner320x50, AdPosition::TopLeft);
    // Requested first but due last, at 0.5 s against 0.1 s for the other two, so delivery can't
    // simply follow the queue.
    slow->load(AdRequest{});
    net.setLoadLatency(0.1);
    auto a = net.createBanner("a", AdSize::Banner320x50, AdPosition::TopLeft);
    auto b = net.createBanner("b", AdSize::Banner320x50, AdPosition::TopLeft);
    std::vector<std::string> order;
    for (const auto& banner : {slow, a, b})
        banner->loaded.subscribe(guard(), [&order, unit = banner->unit()] { order.push_back(unit); });
    a->load(AdRequest{});
    b->load(AdRequest{});
    frame(1.0);  // one long frame: all three are due in this pump
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "slow"}));
}

TEST_F(NetworkTest, WhatAHandlerQueuesWaitsForTheNextPump) {
    net.setLoadLatency(0.0);
    auto banner = net.createBanner("b", AdSize::Banner320x50, AdPosition::TopLeft);
    int loads = 0;
    banner->loaded.subscribe(guard(), [&] {
        ++loads;
        banner->load(AdRequest{});  // zero latency, and still not in this pump
    });
    banner->load(AdRequest{});
    // If a pump took up what its own handlers queue, zero latency would keep it from ending;
    // instead there is one load per frame.
    frame();
    EXPECT_EQ(loads, 1);
    frame();
    EXPECT_EQ(loads, 2);
}

TEST_F(NetworkTest, DestroyedAdDeliversNothing) {
    auto banner = net.createBanner("b", AdSize::Banner320x50, AdPosition::BottomRight);
    auto inter = net.createInterstitial("i");
    int called = 0;
    banner->loaded.subscribe(guard(), [&] { ++called; });
    banner->load(AdRequest{});
    inter->load(AdRequest{});
    // Both requests are still pending here; destroying the ads must stop the state change and the
    // trace event, not just the handler.
    banner->destroy();
    inter->destroy();
    runFor(1.0);
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(inter->isLoaded());
    EXPECT_TRUE(events().empty());
    inter->load(AdRequest{});  // calls on a destroyed ad are traced and do nothing
    runFor(1.0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(net.pendingEvents(), 0u);
}

TEST_F(NetworkTest, ExpiredGuardIsDroppedButTheEventStillHappens) {
    auto banner = net.createBanner("b", AdSize::Banner320x50, AdPosition::TopLeft);
    int called = 0;
    banner->loaded.subscribe(guard(), [&] { ++called; });
    banner->load(AdRequest{});
    owner.reset();  // the subscribing component is gone
    runFor(0.5);
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(banner->hasAd());
    EXPECT_EQ(events(), (std::vector<std::string>{"banner loaded"}));
}

TEST_F(NetworkTest, AppOpenLoadCompletesOnceWithAdOrError) {
    int calls = 0;
    std::shared_ptr<adsdk::AppOpenAd> ad;
    std::optional<adsdk::AdError> error;
    // Shared by both requests below, so the second result overwrites the first: a success must
    // leave `error` empty, and a failure must set `ad` back to null.
    auto completion = [&](std::shared_ptr<adsdk::AppOpenAd> a, const std::optional<adsdk::AdError>& e) {
        ++calls;
        ad = std::move(a);
        error = e;
    };
    net.loadAppOpen("o", adsdk::ScreenOrientation::LandscapeLeft, AdRequest{}, guard(), completion);
    runFor(0.1);
    EXPECT_EQ(calls, 0);
    runFor(0.2);
    ASSERT_EQ(calls, 1);
    ASSERT_NE(ad, nullptr);
    EXPECT_FALSE(error);
    EXPECT_TRUE(ad->isLoaded());
    EXPECT_EQ(ad->orientation(), adsdk::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(ad->unit(), "o");

    net.setFill(false);
    net.loadAppOpen("o", adsdk::ScreenOrientation::LandscapeLeft, AdRequest{}, guard(), completion);
    runFor(0.3);
    ASSERT_EQ(calls, 2);
    EXPECT_EQ(ad, nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "No fill");
}

TEST_F(NetworkTest, CompletionsWithAnExpiredGuardAreDropped) {
    int calls = 0;
    net.initialize(guard(), [&](const adsdk::InitializationStatus&) { ++calls; });
    net.loadAppOpen("o", adsdk::ScreenOrientation::LandscapeLeft, AdRequest{}, guard(),
                    [&](auto, const auto&) { ++calls; });
    // The guard expires before the first pump. The load is still traced as done, so the guard
    // covers the callback alone.
    owner.reset();
    runFor(1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"appOpen loaded"}));
}

TEST_F(NetworkTest, InitializationAndAppStateArriveOnTheNextPump) {
    std::optional<adsdk::InitializationStatus> status;
    std::vector<adsdk::AppState> states;
    net.initialize(guard(), [&](const adsdk::InitializationStatus& s) { status = s; });
    net.appStateNotifier().stateChanged.subscribe(guard(), [&](adsdk::AppState s) { states.push_back(s); });
    net.setAppState(adsdk::AppState::Background);
    net.setAppState(adsdk::AppState::Foreground);
    EXPECT_FALSE(status);
    EXPECT_TRUE(states.empty());
    // The state itself changes at once; the two notifications wait for the pump and are not merged
    // into the last state.
    EXPECT_EQ(net.appState(), adsdk::AppState::Foreground);
    frame();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->ready);
    EXPECT_EQ(states,
              (std::vector<adsdk::AppState>{adsdk::AppState::Background, adsdk::AppState::Foreground}));
}

TEST_F(NetworkTest, BannerVisibilityForTheFrontEnd) {
    auto left = net.createBanner("s", AdSize::Banner320x50, AdPosition::TopLeft);
    auto right = net.createBanner("l", AdSize::MediumRectangle300x250, AdPosition::BottomRight);
    EXPECT_TRUE(left->visible()) << "a new view starts visible";
    left->load(AdRequest{});
    right->load(AdRequest{});
    // Hidden before its ad loads: the load completes all the same, so the later `show` makes it
    // drawn with no new request.
    right->hide();
    EXPECT_TRUE(net.visibleBanners().empty()) << "nothing drawn before an ad has loaded";
    runFor(0.3);
    auto drawn = net.visibleBanners();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], left);
    right->show();
    left->destroy();
    drawn = net.visibleBanners();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], right);
    EXPECT_FALSE(left->visible());
}

TEST_F(NetworkTest, EachDeliveryGoesThroughTheDispatcher) {
    std::vector<std::string> seen;
    net.setDispatcher([&](std::string_view what, const std::function<void()>& run) {
        seen.emplace_back(what);
        // The wrapper is where a handler's exception is stopped, so the pump can go on to the
        // interstitial.
        try {
            run();
        } catch (const std::runtime_error&) {
            seen.emplace_back("caught");
        }
    });
    auto banner = net.createBanner("b", AdSize::Banner320x50, AdPosition::TopLeft);
    auto inter = net.createInterstitial("i");
    banner->loaded.subscribe(guard(), [] { throw std::runtime_error("handler bug"); });
    banner->load(AdRequest{});
    inter->load(AdRequest{});
    runFor(0.3);
    EXPECT_EQ(seen, (std::vector<std::string>{"banner loaded", "caught", "interstitial loaded"}));
    EXPECT_TRUE(inter->isLoaded()) << "a failing handler does not cost the next delivery";
}

TEST(AdNetworkLifetime, AdsOutlivingTheNetworkDoNothing) {
    engine::Trace trace;
    std::shared_ptr<adsdk::InterstitialAd> ad;
    std::shared_ptr<adsdk::BannerView> banner;
    {
        adsdk::AdNetwork net(trace);
        ad = net.createInterstitial("i");
        banner = net.createBanner("b", AdSize::Banner320x50, AdPosition::TopLeft);
        // This load is pending when the network goes out of scope. The ads live on through their
        // shared pointers, and the calls below must neither reach the dead network nor report a
        // load. The trace is declared first so that it outlives both.
        ad->load(AdRequest{});
    }
    ad->load(AdRequest{});
    ad->show();
    banner->hide();
    banner->destroy();
    ad->destroy();
    EXPECT_FALSE(ad->isLoaded());
}

}  // namespace
