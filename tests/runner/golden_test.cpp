/*
 * Tests golden runs in three ways: replaying the repository's recorded scripts, hashing and
 * comparing a small hand-written trace, and a full record-then-check cycle in a temporary
 * directory. The result of runGolden tells the outcomes apart: 0 for a match or a recording, 1 for
 * changed or absent hashes, 2 for a broken script or a missing directory. Updates run only on the
 * temporary copy, so the recorded files stay as they are.
 */
#include "runner/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace runner {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(BUSGAME_SOURCE_DIR) / "tests" / "golden";

// Binary mode keeps line endings, so two files compare byte for byte; a file that cannot be opened
// reads as empty.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The repository's golden runs still play as recorded. When this fails on purpose, `busgame golden --update`
// records the new hashes and names the scenes that changed.
TEST(GoldenRuns, PlayAsRecorded) {
    std::ostringstream out, err;
    EXPECT_EQ(runGolden(kGolden, false, out, err), 0) << out.str() << err.str();
}

TEST(GoldenRuns, AChangedLineIsReportedAsItsScene) {
    const std::string trace =
        "{\"f\":0,\"kind\":\"scene\",\"name\":\"Splash\"}\n{\"f\":1,\"kind\":\"timescale\"}\n"
        "{\"f\":5,\"kind\":\"scene\",\"name\":\"MainMenu\"}\n{\"f\":6,\"kind\":\"store\"}\n"
        "{\"f\":9,\"kind\":\"scene\",\"name\":\"GamePlay\"}\n";
    const auto was = hashScenes(trace);
    // A scene line opens a group that runs to the next one: five lines split 2, 2 and 1, numbered
    // from 0.
    ASSERT_EQ(was.size(), 3u);
    EXPECT_EQ(was[1].scene, "1 MainMenu");
    EXPECT_EQ(was[1].lines, 2u);
    EXPECT_EQ(parseHashes(formatHashes(was)), was);

    std::string changed = trace;
    // The replacement has the same length and the line count stays 2, so only the hash can show
    // the change.
    changed.replace(changed.find("\"f\":6"), 5, "\"f\":7");
    EXPECT_EQ(compareHashes(was, hashScenes(changed)),
              std::vector<std::string>{"scene 1 MainMenu changed (2 lines, now 2)"});
    EXPECT_EQ(compareHashes(was, hashScenes(trace.substr(0, trace.rfind("{\"f\":9")))),
              std::vector<std::string>{"scene 2 GamePlay is gone"});
    // Lines ahead of any scene line are grouped as "launch".
    EXPECT_EQ(hashScenes("{\"f\":0,\"kind\":\"log\"}\n").front().scene, "0 launch");
    // One field too few here, a line count that is no number below: either fails the whole parse.
    EXPECT_FALSE(parseHashes("0 Splash\t12\n"));
    EXPECT_FALSE(parseHashes("0 Splash\tx\t0123456789abcdef\n"));
}

// The update records what the check then accepts, and a tampered hash shows up as its scene.
TEST(GoldenRuns, UpdateRecordsAndTheCheckNamesATamperedScene) {
    testing_support::TempDir dir("busgame-golden");
    std::filesystem::copy_file(kGolden / "first_launch.script", dir.path() / "first_launch.script");
    std::ostringstream out, err;
    EXPECT_EQ(runGolden(dir.path(), false, out, err), 1) << "no hashes yet";
    EXPECT_EQ(runGolden(dir.path(), true, out, err), 0) << err.str();
    EXPECT_EQ(slurp(dir.path() / "first_launch.hashes"), slurp(kGolden / "first_launch.hashes"));

    auto hashes = *parseHashes(slurp(dir.path() / "first_launch.hashes"));
    hashes.at(1).hash = "0000000000000000";
    std::ofstream(dir.path() / "first_launch.hashes") << formatHashes(hashes);
    // Output piles up across calls; clearing it makes the search below see this check alone.
    out.str("");
    EXPECT_EQ(runGolden(dir.path(), false, out, err), 1);
    EXPECT_NE(out.str().find("first_launch: scene 1 MainMenu changed"), std::string::npos) << out.str();

    // The tampered hash is still in place, so 2 takes precedence over its 1.
    std::ofstream(dir.path() / "broken.script") << "wait forever\n";
    EXPECT_EQ(runGolden(dir.path(), false, out, err), 2);
    EXPECT_EQ(runGolden(dir.path() / "missing", false, out, err), 2);
}

}  // namespace
}  // namespace runner
