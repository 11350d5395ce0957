#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/engine/sound.h"

using game::MainMenuHandler;

namespace {

TEST_F(MenuTest, FirstLaunchWritesSoundAtOnceAndTheFirstBusAfterAThirdOfASecondWithTheRewardOpen) {
    MainMenuHandler::isAppOpen = true;
    open();
    engine.tick(kFrame);
    EXPECT_FALSE(MainMenuHandler::isAppOpen);
    ASSERT_EQ(writesOf("Sound").size(), 1u);
    EXPECT_EQ(writesOf("Sound")[0].value, 1);
    EXPECT_TRUE(shown("RewardPanel"));
    EXPECT_FALSE(shown("MainPanel"));
    EXPECT_EQ(text("coin_collect"), "0");

    run(0.25);
    EXPECT_FALSE(has("Player1"));
    run(0.1);
    ASSERT_EQ(writesOf("Player1").size(), 1u);
    EXPECT_EQ(writesOf("Player1")[0].value, 1);
    EXPECT_NEAR(writesOf("Player1")[0].time, 0.3, kFrame);

    EXPECT_FALSE(shown("RewardPanel1"));
    run(0.4);  // 0.7 s after the first frame the reward window comes up, buttons and all
    EXPECT_TRUE(shown("RewardPanel1"));
    EXPECT_TRUE(shown("GetCoins"));
    EXPECT_EQ(menuErrors, 0);
}

// The controller's launch ad has loaded before the menu comes up, as it does behind the splash.
TEST_F(MenuTest, TheAppOpenAdIsRequestedAtTheFirstMenuStartOfTheRunOnly) {
    net.setFill(true);
    boot();
    run(2.0);
    ASSERT_TRUE(game::Ad_Controller::Instance->IsAdAvailable());
    MainMenuHandler::isAppOpen = true;
    open();
    engine.tick(kFrame);
    EXPECT_EQ(countOf(adCalls, std::string("show appOpen ") + kAppOpenUnit), 1);
    EXPECT_FALSE(MainMenuHandler::isAppOpen);

    // Close whatever is on screen and let the controller load its next ad, then come back from a level.
    while (net.onScreen()) {
        net.closeTop();
        run(0.1);
    }
    run(1.0);
    ASSERT_TRUE(game::Ad_Controller::Instance->IsAdAvailable());
    open();
    run(0.5);
    EXPECT_EQ(countOf(adCalls, std::string("show appOpen ") + kAppOpenUnit), 1);
}

TEST_F(MenuTest, ReturnFromALevelKeepsTheStoredSoundAndClosesAClaimedRewardAtOnce) {
    set("Reward", 1);
    set("Sound", 0);
    set("coin_collect", 340);
    open();
    engine.tick(kFrame);
    EXPECT_FALSE(MainMenuHandler::isAppOpen);
    EXPECT_TRUE(writesOf("Sound").empty());
    EXPECT_EQ(stored("Sound"), 0);
    EXPECT_FLOAT_EQ(engine.volume(), 1.0f);  // a stored mute takes effect only through the buttons
    EXPECT_FALSE(shown("RewardPanel"));
    EXPECT_TRUE(shown("MainPanel"));
    EXPECT_EQ(text("coin_collect"), "340");
}

// The app-open request fails without an ad manager: the rest of the guarded block is skipped (no reward
// window, the flag stays set for the next start) while the steps before it stay done.
TEST_F(MenuTest, WithoutAnAdManagerTheLaunchRequestEndsTheStartBlockSilently) {
    MainMenuHandler::isAppOpen = true;
    engine.scenes().loadImmediately("MainMenu");
    run(1.0);
    EXPECT_TRUE(MainMenuHandler::isAppOpen);
    EXPECT_EQ(stored("Sound"), 1);
    EXPECT_FALSE(shown("RewardPanel1"));
    EXPECT_EQ(menuErrors, 0);
}

// A failure inside the reward panel's closing is a failing step of the scene start itself: the rest of
// the start block is skipped, the hide already done stays done.
TEST_F(MenuTest, AFailureWhileClosingTheClaimedRewardSkipsTheRestOfTheStartBlock) {
    engine.scenes().registerScene("BrokenMenu", [](engine::Scene& s) {
        scenes::buildMainMenu(s);
        s.roots().front()->getComponent<MainMenuHandler>()->MainPanel = nullptr;
    });
    set("Reward", 1);
    set("coin_collect", 55);
    open("BrokenMenu");
    run(1.0);
    EXPECT_FALSE(shown("RewardPanel"));
    EXPECT_EQ(text("coin_collect"), "0");
    EXPECT_FALSE(has("Sound"));
    EXPECT_FALSE(shown("RewardPanel1"));
    EXPECT_EQ(stored("Player1"), 1);  // the delayed first-bus grant is not part of the start
    EXPECT_EQ(menuErrors, 0);
}

TEST_F(MenuTest, SoundSwitchStoresAndAppliesBothWaysAndAStoredTwoIsLeftAlone) {
    set("Sound", 2);
    openAtMainScreen();
    EXPECT_EQ(stored("Sound"), 2);
    EXPECT_TRUE(writesOf("Sound").empty());
    EXPECT_FLOAT_EQ(engine.volume(), 1.0f);

    ASSERT_TRUE(press("openSetting"));
    EXPECT_TRUE(shown("mute"));
    EXPECT_FALSE(shown("sound"));
    EXPECT_FALSE(press("soundOn"));  // the sound button is hidden while the sound is on

    ASSERT_TRUE(press("soundOff"));
    EXPECT_EQ(stored("Sound"), 0);
    EXPECT_FLOAT_EQ(engine.volume(), 0.0f);
    EXPECT_TRUE(shown("sound"));
    EXPECT_FALSE(shown("mute"));

    ASSERT_TRUE(press("soundOn"));
    EXPECT_EQ(stored("Sound"), 1);
    EXPECT_FLOAT_EQ(engine.volume(), 1.0f);
    EXPECT_FALSE(shown("sound"));
    EXPECT_TRUE(shown("mute"));
}

TEST_F(MenuTest, ClaimingTheRewardAddsOneHundredFiftyOnceAndClosesThePanel) {
    set("coin_collect", 40);
    open();
    run(0.8);
    ASSERT_TRUE(press("GetCoins"));
    EXPECT_EQ(stored("coin_collect"), 40);  // granted on a later frame, not inside the press
    engine.tick(kFrame);
    EXPECT_EQ(stored("coin_collect"), 190);
    EXPECT_EQ(text("coin_collect"), "190");
    EXPECT_EQ(stored("Reward"), 1);
    EXPECT_FALSE(shown("RewardPanel"));
    EXPECT_TRUE(shown("MainPanel"));
    EXPECT_EQ(object("CoinsSound")->getComponent<engine::Sound>()->plays, 1);
}

TEST_F(MenuTest, TheRewardOnALongLivedSaveStopsAtTheLargestBalance) {
    set("coin_collect", 2147483600);
    open();
    run(0.8);
    ASSERT_TRUE(press("GetCoins"));
    engine.tick(kFrame);
    EXPECT_EQ(stored("coin_collect"), 2147483647);
    EXPECT_EQ(text("coin_collect"), "2147483647");
}

TEST_F(MenuTest, TwoClaimPressesBeforeTheGrantRunsPayOnlyOnce) {
    set("coin_collect", 40);
    open();
    run(0.8);
    engine.input().press("GetCoins");
    engine.input().press("GetCoins");
    run(0.1);
    EXPECT_EQ(stored("coin_collect"), 190);
    EXPECT_EQ(writesOf("coin_collect").size(), 1u);
}

TEST_F(MenuTest, ClosingTheRewardWithoutClaimingOpensItAgainNextVisit) {
    open();
    run(0.8);
    ASSERT_TRUE(press("CloseRewardPanel"));
    EXPECT_TRUE(shown("MainPanel"));
    EXPECT_FALSE(has("Reward"));
    open();
    engine.tick(kFrame);
    EXPECT_TRUE(shown("RewardPanel"));
}

TEST_F(MenuTest, QuitDialogHidesTheMenuAndItsConfirmQuits) {
    openAtMainScreen();
    ASSERT_TRUE(press("quit"));
    EXPECT_TRUE(shown("quitPanel"));
    EXPECT_FALSE(shown("MainMenu"));
    ASSERT_TRUE(press("closeQuit"));
    EXPECT_FALSE(shown("quitPanel"));
    EXPECT_TRUE(shown("MainMenu"));
    EXPECT_FALSE(engine.app().quitRequested());
    press("quit");
    ASSERT_TRUE(press("quitGame"));
    EXPECT_TRUE(engine.app().quitRequested());
}

TEST_F(MenuTest, LinksDoNothingOfflineAndCarryPercentEncodedIdsOnline) {
    openAtMainScreen();
    engine.app().setIdentifier("com.city bus/driver");
    engine.app().setInternetReachable(false);
    press("rateUs");
    press("moreGames");
    press("openSetting");
    press("privacy");
    EXPECT_TRUE(engine.app().openedURLs().empty());

    engine.app().setInternetReachable(true);
    press("privacy");
    press("closeSetting");
    press("rateUs");
    press("moreGames");
    EXPECT_EQ(
        engine.app().openedURLs(),
        (std::vector<std::string>{"https://citybus.example.com/privacy-policy",
                                  "https://apps.example.com/store/apps/details?id=com.city%20bus%2Fdriver",
                                  "https://apps.example.com/store/apps/dev?id=Metro%20Motion%20Games"}));
}

TEST_F(MenuTest, TheLevelCountOutlivesTheMenuScene) {
    open();
    engine.tick(kFrame);
    EXPECT_EQ(MainMenuHandler::levelCount(), 50);
    engine.scenes().loadImmediately("GamePlay");
    EXPECT_FALSE(MainMenuHandler::instance.alive());
    EXPECT_EQ(MainMenuHandler::levelCount(), 50);
}

}  // namespace
