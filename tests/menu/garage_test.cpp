/*
 * Works the garage screen through its buttons: browsing, buying, selecting and leaving.
 * openGarage() stores the coins, brings up the main screen and presses play, after which the tests
 * compare visible objects with stored values. Buses are indexed from 0 while their ownership keys
 * count from 1, so Player3 belongs to bus 2. Tests that need an owned bus store its key before
 * opening the garage.
 */
#include <gtest/gtest.h>

#include "driving/camera_rotate.h"
#include "menu_fixture.h"

namespace {

class GarageTest : public MenuTest {
protected:
    /// The index of the one bus model showing, or -1 when not exactly one shows.
    int busShown() {
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            bool model = shown("Train[" + std::to_string(i) + "]");
            bool card = object("BusSpecs[" + std::to_string(i) + "]")->activeSelf();
            // A model and its spec card must agree for every index, so a card left on from the
            // previous bus also gives -1 and fails the caller's comparison.
            if (model != card) return -1;
            if (model) {
                if (found != -1) return -1;
                found = i;
            }
        }
        return found;
    }
    // A failed assertion in here returns from this helper only, and the calling test carries on.
    void openGarage(int coins = 0) {
        set("coin_collect", coins);
        openAtMainScreen();
        ASSERT_TRUE(press("play"));
    }
};

TEST_F(GarageTest, BrowsingWrapsBothWaysAndShowsEachBusWithItsPrice) {
    openGarage();
    EXPECT_EQ(busShown(), 0);
    EXPECT_EQ(text("Text1"), "0");
    struct Step {
        const char* op;
        int bus;
        const char* price;
    };
    // The steps build on each other: back from bus 0 wraps to 3, forward wraps to 0, then the walk
    // goes through 1, 2 and 3 and wraps once more.
    for (const Step& s :
         {Step{"previousTrain", 3, "4000"}, Step{"nextTrain", 0, "0"}, Step{"nextTrain", 1, "2000"},
          Step{"nextTrain", 2, "3000"}, Step{"nextTrain", 3, "4000"}, Step{"nextTrain", 0, "0"}}) {
        ASSERT_TRUE(press(s.op)) << s.op;
        EXPECT_EQ(busShown(), s.bus) << s.op;
        EXPECT_EQ(text("Text1"), s.price) << s.op;
    }
}

// Covers three states: bus 0 waits for its own button, bus 1 can only be bought, and bus 2 is
// owned and can be selected.
TEST_F(GarageTest, ButtonsFollowOwnershipAndTheFirstBusNeedsItsOwnButton) {
    set("Player3", 1);
    openGarage();
    EXPECT_TRUE(shown("unlockFirstTrain"));
    EXPECT_FALSE(shown("selectBtn"));
    EXPECT_FALSE(shown("purchaseBtn"));
    press("nextTrain");  // bus 1, not owned
    EXPECT_FALSE(shown("unlockFirstTrain"));
    EXPECT_FALSE(shown("selectBtn"));
    EXPECT_TRUE(shown("purchaseBtn"));
    press("nextTrain");  // bus 2, owned
    EXPECT_TRUE(shown("selectBtn"));
    EXPECT_FALSE(shown("purchaseBtn"));
    press("previousTrain");
    press("previousTrain");  // back at bus 0: its own button again
    EXPECT_TRUE(shown("unlockFirstTrain"));
    EXPECT_FALSE(shown("selectBtn"));
    ASSERT_TRUE(press("SelectFirst"));
    EXPECT_FALSE(shown("unlockFirstTrain"));
    EXPECT_TRUE(shown("selectBtn"));
}

TEST_F(GarageTest, ExactlyThePriceBuysTheBus) {
    openGarage(2000);
    // Bus 1 costs 2000, so this purchase leaves a balance of exactly 0; a comparison that demanded
    // more than the price would refuse it.
    press("nextTrain");
    ASSERT_TRUE(press("purchaseTrain"));
    EXPECT_EQ(stored("coin_collect"), 0);
    EXPECT_EQ(text("coin_collect"), "0");
    EXPECT_EQ(stored("Player2"), 1);
    EXPECT_TRUE(shown("selectBtn"));
    EXPECT_FALSE(shown("purchaseBtn"));
    EXPECT_FALSE(shown("purchaseWarning"));
}

TEST_F(GarageTest, OneCoinShortShowsTheNoticeForTwoSecondsAndChangesNothing) {
    openGarage(1999);
    press("nextTrain");
    ASSERT_TRUE(press("purchaseTrain"));
    EXPECT_TRUE(shown("purchaseWarning"));
    run(1.9);
    EXPECT_TRUE(shown("purchaseWarning"));
    run(0.15);
    EXPECT_FALSE(shown("purchaseWarning"));
    EXPECT_EQ(stored("coin_collect"), 1999);
    // Checks that the key is absent, which is stricter than reading 0: a refused purchase must not
    // write ownership at all.
    EXPECT_FALSE(has("Player2"));
    EXPECT_TRUE(shown("purchaseBtn"));
}

TEST_F(GarageTest, SelectingStoresTheBusIndexAndMovesOnToTheGraphicsPanel) {
    set("Player3", 1);
    openGarage();
    press("nextTrain");
    press("nextTrain");
    ASSERT_TRUE(press("selectTrain"));
    // The stored choice is the index counted from 0, although the same bus is owned under Player3.
    EXPECT_EQ(stored("CurrentPlayer"), 2);
    EXPECT_TRUE(shown("GraphicsSelectionPanel"));
    EXPECT_FALSE(shown("TrainPanel"));
    EXPECT_FALSE(shown("GarageCam"));

    // Back to the garage keeps the bus browsed last.
    ASSERT_TRUE(press("CloseGraphicsPanel"));
    EXPECT_TRUE(shown("TrainPanel"));
    EXPECT_TRUE(shown("GarageCam"));
    EXPECT_EQ(busShown(), 2);
    // Gives failures in later frames time to reach the dispatcher, where the fixture counts them.
    run(0.5);
    EXPECT_EQ(menuErrors, 0);
}

// Named after the orbit camera's field, as every object a field points to is.
TEST_F(GarageTest, TheGarageCameraCirclesTheObjectNamedTarget) {
    openGarage();
    auto rotate = object("GarageCam")->getComponent<game::CameraRotate>();
    ASSERT_TRUE(rotate);
    // Compares the objects themselves, so a different object in the same place would not pass.
    EXPECT_EQ(rotate->target.getOrNull(), object("target").getOrNull());
}

// The main screen shows bus 2 even though bus 3 was browsed last. Reopening through play starts
// again at bus 0, whereas coming back from the graphics panel keeps the browsed bus.
TEST_F(GarageTest, LeavingShowsTheThirdBusAndReopeningStartsAtTheFirst) {
    openGarage();
    press("previousTrain");
    ASSERT_TRUE(press("closeTrainPanel"));
    EXPECT_TRUE(shown("MainPanel"));
    EXPECT_FALSE(shown("TrainPanel"));
    EXPECT_TRUE(shown("Train[2]"));
    EXPECT_FALSE(shown("Train[3]"));
    press("play");
    EXPECT_EQ(busShown(), 0);
    EXPECT_TRUE(shown("unlockFirstTrain"));
}

}  // namespace
