/*
 * Checks the trace lines the ad network writes for calls and events, compared as whole JSON
 * objects so that an extra or missing field fails. The fixture collects them in `lines`, while
 * `events` gives a short form with format and event name. Calls are traced as they are made and
 * events when a pump delivers them, so a test's order of calls and frames fixes the expected order
 * of lines.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ads_sdk/network_fixture.h"

namespace {

using adsdk::AdPosition;
using adsdk::AdRequest;
using adsdk::AdSize;
using nlohmann::json;

// The two enum values passed to the network and the strings they must become in the trace.
struct BannerCase {
    AdSize size;
    AdPosition position;
    const char* sizeName;
    const char* positionName;
};

class BannerTrace : public NetworkTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTrace, EveryCallAndEventCarriesSizeAndPosition) {
    const auto c = GetParam();
    auto banner = net.createBanner("unit-b", c.size, c.position);
    banner->load(AdRequest{});
    banner->hide();
    // Long enough for the load to arrive, which puts `loaded` between `hide` and `show`: a hidden
    // banner still loads.
    runFor(0.25);
    banner->show();
    banner->destroy();
    std::vector<json> expected;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"call", "create"},
                                                                                     {"call", "load"},
                                                                                     {"call", "hide"},
                                                                                     {"event", "loaded"},
                                                                                     {"call", "show"},
                                                                                     {"call", "destroy"}}) {
        // Just the call or event field differs from line to line; the id is 1 as this banner is
        // the network's first ad.
        expected.push_back(json{{key, value},
                                {"format", "banner"},
                                {"id", 1},
                                {"unit", "unit-b"},
                                {"size", c.sizeName},
                                {"position", c.positionName}});
    }
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndCorners, BannerTrace,
    ::testing::Values(
        BannerCase{AdSize::Banner320x50, AdPosition::TopLeft, "320x50", "topLeft"},
        BannerCase{AdSize::Banner320x50, AdPosition::TopRight, "320x50", "topRight"},
        BannerCase{AdSize::MediumRectangle300x250, AdPosition::BottomLeft, "300x250", "bottomLeft"},
        BannerCase{AdSize::MediumRectangle300x250, AdPosition::BottomRight, "300x250", "bottomRight"}),
    [](const auto& info) {
        // Builds names such as `Size320x50TopLeft`; the inner cast keeps the argument of `toupper`
        // within its defined range.
        std::string corner = info.param.positionName;
        corner[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(corner[0])));
        return "Size" + std::string(info.param.sizeName) + corner;
    });

TEST_F(NetworkTest, FullScreenLinesHaveExactlyTheCommonFields) {
    net.setFill(false);
    auto inter = net.createInterstitial("unit-i");
    inter->load(AdRequest{});
    runFor(0.25);
    // No ad has loaded, so the show is traced as a call and its failure comes with the next pump.
    inter->show();
    frame();
    const auto line = [](const char* key, const char* value) {
        return json{{key, value}, {"format", "interstitial"}, {"id", 1}, {"unit", "unit-i"}};
    };
    EXPECT_EQ(lines, (std::vector<json>{line("call", "create"), line("call", "load"), line("event", "failed"),
                                        line("call", "show"), line("event", "presentFailed")}));
}

TEST(AdNetworkIds, NumberedInCreationOrderPerRun) {
    engine::Trace trace;
    // Two networks in turn share one trace, and the second must count from 1 again, so the counter
    // belongs to the network.
    for (int run = 0; run < 2; ++run) {
        adsdk::AdNetwork net(trace);
        const auto banner = net.createBanner("b", AdSize::Banner320x50, AdPosition::TopLeft);
        const auto inter = net.createInterstitial("i");
        std::shared_ptr<adsdk::AppOpenAd> open;
        auto owner = std::make_shared<int>(0);
        // The ad is handed over by the pump but has id 3, between the interstitial's 2 and the
        // rewarded ad's 4: the id is taken at the request, not at delivery.
        net.loadAppOpen("o", adsdk::ScreenOrientation::LandscapeLeft, AdRequest{}, owner,
                        [&](auto ad, const auto&) { open = std::move(ad); });
        const auto rewarded = net.createRewarded("r");
        net.pump(1.0);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(banner->id(), 1);
        EXPECT_EQ(inter->id(), 2);
        EXPECT_EQ(open->id(), 3);
        EXPECT_EQ(rewarded->id(), 4);
    }
}

TEST_F(NetworkTest, AppOpenAndRewardedEventNames) {
    std::shared_ptr<adsdk::AppOpenAd> open;
    net.loadAppOpen("o", adsdk::ScreenOrientation::LandscapeLeft, AdRequest{}, guard(),
                    [&](auto ad, const auto&) { open = std::move(ad); });
    auto rewarded = net.createRewarded("r");
    rewarded->load(AdRequest{});
    runFor(0.25);
    rewarded->show();
    net.earnReward();
    net.closeTop();
    // Show, reward and close are all called before this one frame, which delivers their events in
    // the order of the calls; the show accounts for two of them, presented and impression.
    frame();
    EXPECT_EQ(events(),
              (std::vector<std::string>{"appOpen loaded", "rewarded loaded", "rewarded presented",
                                        "rewarded impression", "rewarded reward", "rewarded dismissed"}));
    EXPECT_EQ(lines.front(), (json{{"call", "load"}, {"format", "appOpen"}, {"id", 1}, {"unit", "o"}}))
        << "an app-open ad is made by its load: no create line";
}

}  // namespace
