/*
 * Boots the app's splash layout and follows it in frames: the ads object wakes, the controller
 * begins its ad calls, and the menu scene takes over. Other tests read the layout before its first
 * frame, run it with no internet, or close an interstitial to see which calls follow. The
 * controller and the logger come from the layout here, not from the fixture's `buildAds`, so the
 * ad calls carry the test unit ids.
 */
#include "level/load_scene.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "ads/ad_controller.h"
#include "ads/ad_test_ids.h"
#include "ads/ads_fixture.h"
#include "ads/analytics.h"
#include "platform/ads_sdk/interstitial_ad.h"
#include "scenes/splash_layout.h"

namespace {

using game::Ad_Controller;

// The network's unit-id form: "ca-app-pub-", 16 digits of publisher, "/", 10 digits of unit.
bool hasUnitForm(const std::string& id) {
    const std::string prefix = "ca-app-pub-";
    const auto digits = [&](size_t from, size_t n) {
        return std::all_of(id.begin() + static_cast<long>(from), id.begin() + static_cast<long>(from + n),
                           [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    // The length test comes first and guards the rest: 11 + 16 + 1 + 10 = 38 characters, so the
    // slash is at index 27 and the unit digits start at 28. A shorter id stops at the `&&` before
    // an iterator can pass its end.
    return id.size() == prefix.size() + 16 + 1 + 10 && id.rfind(prefix, 0) == 0 &&
           digits(prefix.size(), 16) && id[prefix.size() + 16] == '/' && digits(prefix.size() + 17, 10);
}

// The splash layout as the app boots it, with a bare menu scene to move on to.
class SplashTest : public AdsTest {
protected:
    SplashTest() {
        engine.scenes().registerScene("Splash", scenes::buildSplash);
        engine.scenes().registerScene("MainMenu", [](engine::Scene& s) { s.root("MenuRoot"); });
    }
    void boot() { engine.scenes().loadImmediately("Splash"); }
    [[nodiscard]] engine::Ref<engine::SceneObject> find(const std::string& name) {
        return engine.scenes().find(name);
    }
};

TEST_F(SplashTest, AdsStartAtOneSecondAndTheMenuIsRequestedAtEight) {
    engine.setTimeScale(0.25f);
    boot();
    const auto adsManager = find("adsManager");
    run(kFrame);
    EXPECT_EQ(engine.timeScale(), 1.0f);

    // 57 frames on top of the first make 58, about 0.97 s, just short of the one-second mark; the
    // next 6 reach 1.07 s.
    run(0.95);
    EXPECT_FALSE(adsManager->activeSelf());
    EXPECT_FALSE(Ad_Controller::exists());
    run(0.1);
    EXPECT_TRUE(adsManager->activeSelf());
    EXPECT_TRUE(Ad_Controller::exists());
    EXPECT_TRUE(game::ANALYTICS::instance.alive());
    EXPECT_EQ(count("analytics LevelStart {\"level_id\":1}"), 1);

    run(1.4);  // 2.45 s: the controller's 1.5-s wait is not over
    EXPECT_TRUE(matching("call ").empty());
    run(0.15);
    ASSERT_GE(matching("call ").size(), 2u);
    EXPECT_EQ(matching("call ")[0], "call initialize");
    EXPECT_EQ(matching("call ")[1], "call load appOpen " + std::string(game::test_ids::appOpen));

    run(5.35);  // 7.95 s
    EXPECT_EQ(count("scene MainMenu"), 0);
    run(0.15);
    EXPECT_EQ(count("scene MainMenu"), 1);
    EXPECT_TRUE(Ad_Controller::exists()) << "the controller survives the switch";
    EXPECT_TRUE(find("AppOpenbackGround").alive());
    EXPECT_TRUE(game::ANALYTICS::instance.alive());
}

TEST_F(SplashTest, TheMenuIsRequestedAtEightWithoutANetworkToo) {
    // With no connection the controller exists but stays uninitialized, and the move to the menu
    // must not wait for it.
    engine.app().setInternetReachable(false);
    boot();
    run(8.1);
    EXPECT_EQ(count("scene MainMenu"), 1);
    EXPECT_FALSE(ads().isAdInitialized);
}

TEST_F(SplashTest, TheLayoutIsAPublishedBuildInTestMode) {
    boot();
    const auto adsManager = find("adsManager");
    ASSERT_TRUE(adsManager.alive());
    EXPECT_FALSE(adsManager->activeSelf());
    EXPECT_TRUE(find("Splash")->getComponent<game::LoadScene>()->adsManager == adsManager);
    EXPECT_TRUE(adsManager->getComponent<game::ANALYTICS>().alive());
    const auto background = find("AppOpenbackGround");
    EXPECT_TRUE(background->parent() == adsManager);
    EXPECT_FALSE(background->activeSelf());

    // Read before the first frame, while the object is inactive, so these are the ids as the
    // layout sets them, not the test ids seen in later ad calls.
    const auto ads = adsManager->getComponent<Ad_Controller>();
    EXPECT_TRUE(ads->enableTestMode);
    EXPECT_TRUE(ads->AppOpenbackGround == background);
    for (const auto* id :
         {&ads->interstitial_lD, &ads->bannerID, &ads->LargeBannerID, &ads->RewardedAdID, &ads->appOpnId}) {
        EXPECT_TRUE(hasUnitForm(*id)) << *id;
        EXPECT_EQ(id->rfind("ca-app-pub-3940256099942544", 0), std::string::npos) << "not a test id";
    }
}

TEST_F(SplashTest, WithTheLayoutsListenerAClosedInterstitialRequestsTheNext) {
    boot();
    // Three seconds cover the one-second wake, the controller's 1.5-s wait and the load that
    // follows.
    run(3.0);
    ASSERT_TRUE(ads().interstitialAd->isLoaded());
    ads().ShowInterstitial();
    run(0.1);
    // Set after the show, so the list holds just the calls caused by closing: the old ad is
    // destroyed before its successor is created and loaded.
    const auto from = mark();
    net.closeTop();
    run(0.1);
    const std::string unit(game::test_ids::interstitial);
    EXPECT_EQ(matching("call ", from), (std::vector<std::string>{"call destroy interstitial " + unit,
                                                                 "call create interstitial " + unit,
                                                                 "call load interstitial " + unit}));
}

}  // namespace
