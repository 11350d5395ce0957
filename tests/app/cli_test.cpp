// The program's command line as a newcomer and a script writer meet it: exit codes and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

struct Outcome {
    int code;
    std::string out;
};

Outcome run(const std::string& args) {
    std::string cmd = std::string(BUSGAME_BIN) + " " + args + " 2>&1";
    Outcome r{0, {}};
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::filesystem::path writeScript(const std::string& name, const std::string& text) {
    static const testing_support::TempDir dir("busgame-cli");  // one folder for the run, removed at exit
    auto path = dir.path() / name;
    std::ofstream(path) << text;
    return path;
}

TEST(CommandLine, AMalformedScriptIsRejectedWholeWithOneErrorLinePerBadLineAndExitCodeTwo) {
    auto path = writeScript("bad.txt", "wait 1\njump 3\nwait abc\n# fine\ndrive 2 0\nset coin_collect 5\n");
    Outcome r = run("script " + path.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(R"({"kind":"error","line":2,)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("line":3)"), std::string::npos);
    EXPECT_NE(r.out.find(R"("line":5)"), std::string::npos);
    EXPECT_EQ(r.out.find(R"("kind":"scene")"), std::string::npos);  // nothing ran
    EXPECT_EQ(r.out.find(R"("kind":"store")"), std::string::npos);
}

TEST(CommandLine, AMistypedOperationIsABadLineBeforeAnythingRuns) {
    auto path = writeScript("typo.txt", "wait 1\npress StartEngine\npress StartEngien\n");
    Outcome r = run("script " + path.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(R"({"kind":"error","line":3,"message":"press: no button of the game is bound to )"
                         R"(operation 'StartEngien'"})"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find(R"("line":2)"), std::string::npos);
    EXPECT_EQ(r.out.find(R"("kind":"scene")"), std::string::npos);
}

TEST(CommandLine, TheRunEndsAtTheFrameTheGameQuitsWithExitCodeZero) {
    auto path = writeScript("quit.txt",
                            "wait 9\nad close\nad close\nwait 1\npress CloseRewardPanel\nframes 2\n"
                            "press quit\nframes 2\npress quitGame\nwait 5\nstate\nshow MainPanel\n");
    Outcome r = run("script " + path.string());
    EXPECT_EQ(r.code, 0) << r.out;
    ASSERT_FALSE(r.out.empty());
    const auto lastLine = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_NE(lastLine.find(R"("kind":"quit")"), std::string::npos) << lastLine;
    EXPECT_EQ(r.out.find(R"("kind":"state")"), std::string::npos);
}

TEST(CommandLine, AStoreThatCannotBeUsedGivesAClearMessageAndExitCodeOne) {
    auto script = writeScript("ok.txt", "frames 1\n");
    auto blocker = writeScript("not-a-folder", "x");  // a file where the store's folder should be
    Outcome r = run("script " + script.string() + " --store " + (blocker / "settings.db").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("settings.db"), std::string::npos) << r.out;
}

TEST(CommandLine, AGoodScriptWithAStoreKeepsItsWritesForTheNextRun) {
    auto dir = writeScript("keep.txt", "set coin_collect 1234\n").parent_path();
    auto store = dir / "store" / "settings.db";
    std::filesystem::remove_all(dir / "store");
    ASSERT_EQ(run("script " + (dir / "keep.txt").string() + " --store " + store.string()).code, 0);
    auto show = writeScript("dump.txt", "store\n");
    Outcome r = run("script " + show.string() + " --store " + store.string());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(R"("coin_collect":1234)"), std::string::npos) << r.out;
}

TEST(CommandLine, VersionAndHelpAnswer) {
    Outcome v = run("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("busgame"), std::string::npos);
    Outcome h = run("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("script"), std::string::npos);
}

}  // namespace
