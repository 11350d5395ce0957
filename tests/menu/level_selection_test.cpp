/*
 * Checks the way from the main screen to a level: which level buttons stored progress opens, what
 * each screen needs before it lets the player on, and how long the level scene takes to arrive.
 * The screens follow one another as bus, graphics, mode, weather and level, and the mode and
 * weather screens refuse their forward button until a choice is made. toLevelPanel() makes those
 * choices in order. Progress is stored before the menu opens.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace {

// Pairs a stored progress with the number of buttons expected open, which is one more than the
// progress and at most 50.
struct Progress {
    int levelPlayed;
    int openButtons;
};

class UnlockLevelsTest : public MenuTest, public ::testing::WithParamInterface<Progress> {};

TEST_P(UnlockLevelsTest, OpensTheButtonsUpToTheStoredProgressAndLocksTheRest) {
    set("LevelPlayed", GetParam().levelPlayed);
    openAtMainScreen();
    for (int i = 0; i < 50; ++i) {
        auto button = object("levels[" + std::to_string(i) + "]");
        // With a progress of 3, indexes 0 to 3 are open and 4 to 49 are locked. An open button
        // shows its children 0 and 2, a locked one only child 1 of these three.
        bool open = i < GetParam().openButtons;
        EXPECT_EQ(button->child(0)->activeSelf(), open) << i;
        EXPECT_EQ(button->child(1)->activeSelf(), !open) << i;
        EXPECT_EQ(button->child(2)->activeSelf(), open) << i;
    }
    EXPECT_EQ(menuErrors, 0);
}

// Covers no progress, a middle value, the value that opens the last button, and one beyond the end
// that must still give 50.
INSTANTIATE_TEST_SUITE_P(Progress, UnlockLevelsTest,
                         ::testing::Values(Progress{0, 1}, Progress{3, 4}, Progress{49, 50},
                                           Progress{100, 50}),
                         [](const auto& info) {
                             return "LevelPlayed" + std::to_string(info.param.levelPlayed);
                         });

class ScreensTest : public MenuTest {
protected:
    // The results of the presses are dropped, so a step that fails shows only in what the caller
    // checks afterwards.
    void toLevelPanel() {
        toGraphicsPanel();
        press("openModespanel");
        press("SelectMode");
        press("openModeWeatherPanel");
        press("Selectweather");
        press("openLevelPanel");
    }
};

// Level numbers count from 1. A progress of 6 opens levels 1 to 7, which makes 7 the last open
// level and 8 the first locked one.
TEST_F(ScreensTest, ALockedLevelCannotBePressedAndAnOpenOneStoresItsNumberAtOnce) {
    set("LevelPlayed", 6);
    openAtMainScreen();
    toLevelPanel();
    ASSERT_TRUE(shown("LevelPanel"));
    EXPECT_FALSE(press("selectLevel", 8));
    EXPECT_FALSE(has("levelNumber"));
    EXPECT_FALSE(shown("levelselectedBtn"));
    ASSERT_TRUE(press("selectLevel", 7));
    EXPECT_EQ(stored("levelNumber"), 7);
    EXPECT_TRUE(shown("levelselectedBtn"));
}

TEST_F(ScreensTest, EachChoiceSwapsItsHighlightForTheForwardButton) {
    openAtMainScreen();
    toGraphicsPanel();
    ASSERT_TRUE(press("openModespanel"));
    EXPECT_FALSE(shown("GraphicsSelectionPanel"));
    EXPECT_TRUE(shown("modesglow"));
    EXPECT_FALSE(press("openModeWeatherPanel"));  // no mode chosen yet
    ASSERT_TRUE(press("SelectMode"));
    EXPECT_FALSE(shown("modesglow"));
    EXPECT_EQ(countOf(analyticsEvents, "CityMode"), 1);  // the scene's binding reports the mode
    ASSERT_TRUE(press("openModeWeatherPanel"));
    EXPECT_FALSE(shown("ModePanel"));
    EXPECT_TRUE(shown("modesWeatherGlow"));
    EXPECT_FALSE(press("openLevelPanel"));
    ASSERT_TRUE(press("Selectweather"));
    EXPECT_FALSE(shown("modesWeatherGlow"));
    ASSERT_TRUE(press("openLevelPanel"));
    EXPECT_TRUE(shown("LevelPanel"));
    EXPECT_FALSE(shown("ModeWeatherPanel"));
    run(0.5);  // the full-screen ad's wait ends without an ad manager, silently
    EXPECT_EQ(menuErrors, 0);
}

TEST_F(ScreensTest, GoingBackClearsTheChoiceOfTheScreenGoneBackTo) {
    openAtMainScreen();
    toLevelPanel();
    ASSERT_TRUE(press("selectLevel", 1));

    ASSERT_TRUE(press("closeLevelPanel"));
    EXPECT_FALSE(shown("LevelPanel"));
    EXPECT_TRUE(shown("ModeWeatherPanel"));
    // The level panel is hidden by now, and shown() would be false under a hidden parent whatever
    // the button's own state. activeSelf() reads the button's own flag.
    EXPECT_FALSE(object("levelselectedBtn")->activeSelf());
    EXPECT_FALSE(shown("ModeWeatherSelectBtn"));
    EXPECT_TRUE(shown("modesWeatherGlow"));
    EXPECT_EQ(stored("levelNumber"), 1);  // the stored level stays

    ASSERT_TRUE(press("closeModeWeatherPanel"));
    EXPECT_TRUE(shown("ModePanel"));
    EXPECT_FALSE(shown("ModeWeatherPanel"));
    EXPECT_FALSE(shown("ModeSelectBtn"));
    EXPECT_TRUE(shown("modesglow"));

    ASSERT_TRUE(press("closeModePanel"));
    EXPECT_TRUE(shown("GraphicsSelectionPanel"));
    EXPECT_FALSE(shown("ModePanel"));
}

TEST_F(ScreensTest, TheLevelSceneArrivesNoEarlierThanSixPointEightSecondsAfterTheStartButton) {
    openAtMainScreen();
    toLevelPanel();
    press("selectLevel", 1);
    ASSERT_TRUE(press("loadSelectedLevel"));
    // Taken after press() has ticked its frame, so the wait is measured from the frame that
    // handled the button.
    double pressed = engine.time();
    EXPECT_TRUE(shown("loadPanel"));
    EXPECT_FALSE(shown("LevelPanel"));

    // Stays negative until the level scene becomes active; the loop gives up after 8 s, so a scene
    // that never comes fails the test instead of hanging it.
    double arrived = -1.0;
    bool loadBeforeWait = false;
    while (engine.time() < pressed + 8.0 && arrived < 0.0) {
        engine.tick(kFrame);
        // No load may be pending during the first 5.8 s, which leaves at least 1 s between the
        // start of the load and the arrival at 6.8 s. The small tolerance absorbs rounding in the
        // summed frame times.
        if (engine.time() < pressed + 5.8 - 1e-6 && engine.scenes().loadPending()) loadBeforeWait = true;
        if (engine.scenes().activeName() == "GamePlay") arrived = engine.time();
    }
    EXPECT_FALSE(loadBeforeWait);
    ASSERT_GE(arrived, 0.0) << "the level scene never came";
    EXPECT_GE(arrived - pressed, 6.8 - 1e-6);
    // The upper limit allows 0.1 s, or six frames at 60 fps, for steps that take effect on a later
    // frame.
    EXPECT_LT(arrived - pressed, 6.8 + 0.1);
    EXPECT_EQ(stored("levelNumber"), 1);
    EXPECT_EQ(stored("CurrentPlayer"), 0);
}

}  // namespace
