// The worked example scripts of docs/scripts.md run as written, and the page names only files we hold.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Set at build time, so the tests find the repository from whatever folder they are started in.
const fs::path kRoot = BUSGAME_SOURCE_DIR;

struct Outcome {
    int code;
    std::string out;
};

// The quotes keep a path with spaces in one piece. The code stays -1 when the command could not be
// started or did not exit normally.
Outcome runScript(const fs::path& script) {
    const std::string cmd = std::string(BUSGAME_BIN) + " script '" + script.string() + "' 2>&1";
    Outcome r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<fs::path> examples() {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(kRoot / "scripts" / "examples"))
        if (entry.path().extension() == ".txt") out.push_back(entry.path());
    // Directory order is unspecified; sorting makes the runs and their messages come in the same
    // order each time.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ExampleScripts, EachRunsAsWrittenToExitCodeZero) {
    const auto all = examples();
    // With an empty folder the loop below would check nothing and still pass.
    ASSERT_GE(all.size(), 2u);
    for (const auto& script : all) {
        SCOPED_TRACE(script.filename().string());
        const Outcome r = runScript(script);
        EXPECT_EQ(r.code, 0) << r.out.substr(0, 2000);
        // Exit code 0 alone would not show that the game really opened a scene.
        EXPECT_NE(r.out.find(R"("kind":"scene")"), std::string::npos);
        EXPECT_EQ(r.out.find(R"("kind":"error")"), std::string::npos);
    }
}

TEST(ExampleScripts, ThePageNamesOnlyFilesTheRepositoryHolds) {
    std::ifstream page(kRoot / "docs" / "scripts.md");
    ASSERT_TRUE(page) << "docs/scripts.md";
    std::stringstream text;
    text << page.rdbuf();
    const std::string s = text.str();
    // Repository paths as the page writes them: `scripts/...`, `src/...`, `tests/...`, `docs/...`.
    const std::regex path(R"(`((?:scripts|src|tests|docs)/[A-Za-z0-9_./-]+)`)");
    int named = 0;
    // Group 1 is the path without its backticks.
    for (auto it = std::sregex_iterator(s.begin(), s.end(), path); it != std::sregex_iterator();
         ++it, ++named)
        EXPECT_TRUE(fs::exists(kRoot / (*it)[1].str())) << (*it)[1].str();
    // The other direction: an example added to the folder must also be named on the page.
    for (const auto& script : examples())
        EXPECT_NE(s.find("scripts/examples/" + script.filename().string()), std::string::npos)
            << script.filename() << " is not on the page";
    // Fails if the pattern stops matching the page, when the loop above would pass without a
    // check.
    EXPECT_GT(named, 0);
    // Its commands run the binary ./play.sh builds, which a reader who followed the README has.
    std::ifstream play(kRoot / "play.sh");
    std::stringstream playText;
    playText << play.rdbuf();
    const std::regex binary(R"((build/[a-z]+/busgame)\b)");
    const std::string playScript = playText.str();
    std::smatch built;
    // The first binary path in play.sh is the reference. With build/release/busgame there, a
    // build/debug/busgame on the page would fail.
    ASSERT_TRUE(std::regex_search(playScript, built, binary));
    for (auto it = std::sregex_iterator(s.begin(), s.end(), binary); it != std::sregex_iterator(); ++it)
        EXPECT_EQ((*it)[1].str(), built[1].str());
}

}  // namespace
