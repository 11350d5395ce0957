/*
 * Drives buses through levels by bot and checks the results, the command around them and the
 * campaign's coin count. The drive tests narrow the options to a few buses, levels or schemes,
 * since each combination is a simulated drive of its own. The command test follows one failing
 * drive into the table, the error text, both files and the exit code, while the parsing tests need
 * no game at all.
 */
#include "bots/sweep.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bots/economy.h"
#include "bots/sweep_command.h"
#include "support/temp_dir.h"

namespace bots {
namespace {

// A file that cannot be opened reads as an empty string, so the caller's comparison fails instead
// of throwing.
std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The hardest drives: the longest bus on late levels, under each scheme's own controls.
TEST(Sweep, TheLongestBusFinishesLateLevelsWithoutAHitUnderEveryScheme) {
    SweepOptions options;
    options.buses = {2};
    options.levels = {6, 42, 50};
    for (const auto& d : sweep(options)) {
        SCOPED_TRACE("level " + std::to_string(d.level) + " " + schemeName(d.scheme));
        EXPECT_TRUE(d.finished);
        EXPECT_EQ(d.hits, 0);
        // Rules out a drive that counts as finished almost at once, which would also show no hits.
        EXPECT_GT(d.seconds, 10.0);
    }
}

// Levels 1 and 2 hide the buttons' and the wheel's steering: the two schemes drive the same straight line.
TEST(Sweep, WithoutSteeringControlsButtonsAndWheelDriveAlike) {
    SweepOptions options;
    auto buttons = sweepDrive(1, Scheme::Buttons, 0, options);
    auto wheel = sweepDrive(1, Scheme::Wheel, 0, options);
    // Times can be compared this tightly only because a drive repeats exactly for the same inputs.
    EXPECT_DOUBLE_EQ(buttons.seconds, wheel.seconds);
    EXPECT_EQ(buttons.hits, wheel.hits);
}

TEST(Sweep, ADriveThatDoesNotFinishFailsTheCommandAndTheFilesStillHoldIt) {
    testing_support::TempDir dir("busgame-sweep");
    SweepCommand command;
    command.options.schemes = {Scheme::Tilt};
    command.options.buses = {0};
    command.options.levels = {3};
    // Far too short to finish the level, so the drive is cut off and reported as unfinished.
    command.options.limitSeconds = 2.0;
    command.csvFile = (dir.path() / "sweep.csv").string();
    command.svgFile = (dir.path() / "sweep.svg").string();
    std::ostringstream out, err;
    EXPECT_EQ(runSweep(command, out, err), 1);
    EXPECT_NE(out.str().find("    3  tilt       0  no"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("level 3 tilt bus 0"), std::string::npos) << err.str();
    // 36 characters of header with its newline, then the first row's level.
    EXPECT_EQ(readFile(command.csvFile).substr(0, 38), "level,scheme,bus,finished,time,hits\n3,");
    EXPECT_NE(readFile(command.svgFile).find("<svg"), std::string::npos);

    // The drive still fails here, so code 2 for an unwritable file wins over code 1.
    command.csvFile = (dir.path() / "no such folder" / "sweep.csv").string();
    EXPECT_EQ(runSweep(command, out, err), 2);
}

TEST(Sweep, ListsOnTheCommandLine) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<int> values;
    };
    // Limits are 0 to 3 inclusive. Repeats collapse, so "1,3-3,1" gives 1 and 3; a reversed range,
    // a value outside the limits or an empty item rejects the whole text.
    for (const auto& c : std::vector<Case>{{"0-3", true, {0, 1, 2, 3}},
                                           {"2", true, {2}},
                                           {"1,3-3,1", true, {1, 3}},
                                           {"3-1", false, {}},
                                           {"4", false, {}},
                                           {"-1", false, {}},
                                           {"a", false, {}},
                                           {"", false, {}},
                                           {"1,,2", false, {}}}) {
        std::vector<int> out;
        std::string error;
        EXPECT_EQ(parseRange(c.text, 0, 3, out, error), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(out, c.values) << c.text;
        else
            EXPECT_FALSE(error.empty()) << c.text;
    }
    std::vector<Scheme> schemes;
    std::string error;
    EXPECT_TRUE(parseSchemes("wheel,buttons", schemes, error));
    // Schemes keep the order they were typed in.
    EXPECT_EQ(schemes, (std::vector<Scheme>{Scheme::Wheel, Scheme::Buttons}));
    EXPECT_FALSE(parseSchemes("buttons,gyro", schemes, error));
    EXPECT_NE(error.find("gyro"), std::string::npos);
}

// A first launch through level 14 earns every bus's price; the reward buys the last one a level sooner.
TEST(Economy, ACampaignPaysEachLevelAndTheRewardOnce) {
    auto with = playCampaign(true, 14), without = playCampaign(false, 14);
    ASSERT_TRUE(with.completed);
    ASSERT_TRUE(without.completed);
    EXPECT_EQ(with.points.back().coins, 150 + 14 * 300);
    EXPECT_EQ(without.points.back().coins, 14 * 300);
    // With the reward, 4000 is passed after level 13 (150 + 3900 = 4050); without it, only after
    // level 14 (4200). Both must be present before they are dereferenced below.
    ASSERT_TRUE(with.reached(4000) && without.reached(4000));
    EXPECT_LT(*with.reached(4000), *without.reached(4000));
    EXPECT_FALSE(without.reached(5000));
}

}  // namespace
}  // namespace bots
