/*
 * Plays whole levels with the ad controller and analytics logger running, and checks which
 * banners, interstitials and events come out and in what order. A Boot scene creates the two
 * components first, and the level scene loaded afterwards reaches them. A trace listener turns ad
 * shows, ad hides and analytics events into lines in one list. take() hands over that list and
 * empties it, so each expectation covers only the steps since the previous take.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ads/ad_controller.h"
#include "ads/analytics.h"
#include "level/level_scene_fixture.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/analytics_sdk/analytics.h"
#include "platform/analytics_sdk/analytics_service.h"

namespace leveltest {
namespace {

// A level played with the long-lived ad controller and analytics logger of a real run in place: the
// calls of the level flow are read back from the ad network's and the analytics service's trace.
class LevelAds : public LevelScene {
protected:
    LevelAds() {
        adsdk::MobileAds::install(&ads);
        analytics::Analytics::install(&service);
        engine.addServicePump([this] { ads.pump(engine.realtimeSinceStartup()); });
        engine.addServicePump([this] { service.pump(); });
        // Loads and other ad traffic are dropped, so only visible changes count. The position is
        // appended when the trace has one: a banner gives "show banner topLeft", an interstitial
        // just "show interstitial".
        engine.trace().listen([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "ad" && f.contains("call") && (f["call"] == "show" || f["call"] == "hide")) {
                std::string line = f["call"].get<std::string>() + " " + f["format"].get<std::string>();
                if (f.contains("position")) line += " " + f["position"].get<std::string>();
                calls.push_back(line);
            }
            if (kind == "analytics") calls.push_back("event " + f["event"].get<std::string>());
        });
        engine.scenes().registerScene("Boot", [](engine::Scene& s) {
            auto manager = s.root("adsManager");
            auto ads = manager->addComponent<game::Ad_Controller>();
            ads->enableTestMode = true;
            // As the splash wires it: a closed interstitial brings the next one.
            ads->OnAdClosedEvent.addListener([ads] { ads->HandleInterstitialClosed(); });
            manager->addComponent<game::ANALYTICS>();
        });
        engine.scenes().loadImmediately("Boot");
        run(2.0);  // start-up wait and the first loads
        // Whatever booting recorded is dropped, so a test's first take() starts with its own
        // level.
        calls.clear();
    }
    // The installed pointers refer to members of this fixture, so they are cleared before those
    // members are destroyed.
    ~LevelAds() override {
        adsdk::MobileAds::install(nullptr);
        analytics::Analytics::install(nullptr);
    }
    /// The calls since the last take, and forgets them.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    void closeAd() {
        ads.closeTop();
        run(0.5);  // the next interstitial loads
    }

    adsdk::AdNetwork ads{engine.trace(), [this] { return engine.realtimeSinceStartup(); }};
    analytics::AnalyticsService service{engine.trace()};
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(LevelAds, CompletionRestartAndNextCallTheAdsAndAnalyticsInOrder) {
    load(7);
    EXPECT_EQ(take(), Calls{"event LevelStart7"});
    run(0.2);
    EXPECT_EQ(take(), (Calls{"hide banner bottomLeft", "hide banner bottomRight"}));
    startBus();
    contact("finishline");
    // With the contact frame this stops about 3.17 s after the finish line: the completion event
    // is out, while the ads follow within the next 0.1 s.
    run(3.15);
    EXPECT_EQ(take(), Calls{"event LevelComplete7"});
    run(0.1);
    EXPECT_EQ(take(), (Calls{"show banner bottomRight", "show banner topLeft", "show interstitial"}));
    closeAd();
    take();
    ASSERT_TRUE(press("OnNextClick"));
    EXPECT_EQ(take(), Calls{"show banner bottomLeft"});
    run(0.15);
    EXPECT_EQ(take(), Calls{"show interstitial"});
    closeAd();
    run(3.0);
    EXPECT_EQ(level().levelNumber, 8);
    EXPECT_EQ(take().front(), "event LevelStart8");
    EXPECT_EQ(engine.dispatcher().failures(), 0u) << engine.dispatcher().lastFailure();
}

TEST_F(LevelAds, PauseResumeAndFailCallTheAdsAndAnalyticsInOrder) {
    load(9);
    startBus();
    take();
    ASSERT_TRUE(press("OnPauseClick"));
    EXPECT_EQ(take(), (Calls{"show banner bottomRight", "show banner topLeft"}));
    ASSERT_TRUE(press("OnResumeClick"));
    EXPECT_EQ(take(), Calls{"hide banner bottomRight"});
    // The first two hits bring neither an event nor an ad. The wait after the third is 3.05 s so
    // that it ends after the fail event but before the ads.
    for (int hit = 0; hit < 3; ++hit) {
        contact("GameOver");
        run(hit < 2 ? 5.1 : 3.05);
    }
    EXPECT_EQ(take(), Calls{"event LevelFail9"});
    run(0.1);
    EXPECT_EQ(take(), (Calls{"show banner bottomRight", "show banner topLeft", "show interstitial"}));
    closeAd();
    ASSERT_TRUE(press("OnRestartClick"));
    EXPECT_EQ(take(), Calls{"show banner bottomLeft"});
    EXPECT_EQ(engine.dispatcher().failures(), 0u) << engine.dispatcher().lastFailure();
}

}  // namespace
}  // namespace leveltest
