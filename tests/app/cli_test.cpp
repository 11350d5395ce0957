// The program's command line as a newcomer and a script writer meet it: exit codes and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// What a finished run of the program left behind.
struct Outcome {
    // The exit code, or -1 when the process did not exit normally, for example when a signal ended
    // it.
    int code;
    // Standard output and standard error together, in one string.
    std::string out;
};

// The command goes through a shell, so `args` is split and quoted by shell rules: `--store ''`
// arrives as an empty argument. The output is read to its end before pclose, so a long trace
// cannot fill the pipe and leave the program blocked.
Outcome run(const std::string& args) {
    std::string cmd = std::string(BUSGAME_BIN) + " " + args + " 2>&1";
    Outcome r{0, {}};
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = pclose(p);
    // pclose gives a wait status, not the exit code itself, so it has to be decoded first.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Files from all tests land in the same folder, so a name used twice overwrites the earlier file.
std::filesystem::path writeScript(const std::string& name, const std::string& text) {
    static const testing_support::TempDir dir("busgame-cli");  // one folder for the run, removed at exit
    auto path = dir.path() / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // program is started on it.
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
    // The lines after quitGame are there to be skipped: a `state` line in the output would show
    // that the script went on.
    auto path = writeScript("quit.txt",
                            "wait 9\nad close\nad close\nwait 1\npress CloseRewardPanel\nframes 2\n"
                            "press quit\nframes 2\npress quitGame\nwait 5\nstate\nshow MainPanel\n");
    Outcome r = run("script " + path.string());
    EXPECT_EQ(r.code, 0) << r.out;
    ASSERT_FALSE(r.out.empty());
    // The search starts at size - 2 to step over the final newline. With "a\nb\n" (size 4) it
    // starts at index 2, finds the newline at 1 and yields "b\n". With a single line rfind gives
    // npos, and npos + 1 is 0, so the whole output is taken.
    const auto lastLine = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_NE(lastLine.find(R"("kind":"quit")"), std::string::npos) << lastLine;
    EXPECT_EQ(r.out.find(R"("kind":"state")"), std::string::npos);
}

TEST(CommandLine, AStoreThatCannotBeUsedGivesAClearMessageAndExitCodeOne) {
    auto script = writeScript("ok.txt", "frames 1\n");
    auto blocker = writeScript("not-a-folder", "x");  // a file where the store's folder should be
    Outcome r = run("script " + script.string() + " --store " + (blocker / "settings.db").string());
    // An unusable store ends with 1, a script that is malformed or cannot be found with 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("settings.db"), std::string::npos) << r.out;
}

TEST(CommandLine, AGoodScriptWithAStoreKeepsItsWritesForTheNextRun) {
    auto dir = writeScript("keep.txt", "set coin_collect 1234\n").parent_path();
    auto store = dir / "store" / "settings.db";
    // Starts without a store, so the value found later can only come from the run below.
    std::filesystem::remove_all(dir / "store");
    ASSERT_EQ(run("script " + (dir / "keep.txt").string() + " --store " + store.string()).code, 0);
    auto show = writeScript("dump.txt", "store\n");
    // This script sets nothing, so 1234 must have been read back from the file.
    Outcome r = run("script " + show.string() + " --store " + store.string());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(R"("coin_collect":1234)"), std::string::npos) << r.out;
}

TEST(CommandLine, BadCountsAndSeedsAreRefusedWithAMessageNotWrappedOrClamped) {
    struct Case {
        std::string args;
        const char* says;
    };
    // The cases sit at or just past the limits. 18446744073709551616 is 2^64, one more than a
    // 64-bit unsigned number holds, and would wrap to 0; -1 would wrap to a huge count.
    auto script = writeScript("one.txt", "frames 1\n");
    const std::string s = "script " + script.string();
    for (const auto& c :
         {Case{"monkey --frames -1", "--frames must be at least 1 (got '-1')"},
          Case{"monkey --frames 0", "--frames must be at least 1 (got '0')"},
          Case{"monkey --frames 99999999999999999999", "--frames must be at most 1000000000"},
          Case{"monkey --frames 1e3", "--frames must be a whole number from 1 to 1000000000 (got '1e3')"},
          Case{"monkey --seed -5 --frames 10", "--seed must be at least 0 (got '-5')"},
          Case{"monkey --seed 18446744073709551616 --frames 10",
               "--seed must be at most 18446744073709551615"},
          Case{s + " --fps 0", "--fps must be at least 1 (got '0')"},
          Case{s + " --fps 1001", "--fps must be at most 1000 (got '1001')"}}) {
        Outcome r = run(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
        // This text in the output would mean that the monkey run had started despite the bad
        // option.
        EXPECT_EQ(r.out.find("monkey: seed"), std::string::npos) << c.args << " ran: " << r.out;
    }
    // An empty save file name would quietly play without a save.
    for (const char* sub : {"script ONE", "demo", "play", ""}) {
        std::string args = std::string(sub) + " --store ''";
        // "script " is 7 characters long, so ONE sits at index 7 and gives way to the real script
        // path. The empty entry in the list tries the program with no subcommand.
        if (args.rfind("script ONE", 0) == 0) args.replace(7, 3, script.string());
        Outcome r = run(args);
        EXPECT_NE(r.code, 0) << args;
        EXPECT_NE(r.out.find("the save file's name is empty"), std::string::npos) << args << ": " << r.out;
        EXPECT_EQ(r.out.find(R"("kind")"), std::string::npos) << args << " ran: " << r.out;
    }
    Outcome fps = run(s + " --fps abc");
    EXPECT_NE(fps.out.find("--fps must be a whole number from 1 to 1000 (got 'abc')"), std::string::npos)
        << fps.out;
    Outcome missing = run("script /no/such/script.txt");
    EXPECT_EQ(missing.code, 2);
    const std::string path = "/no/such/script.txt";
    // The first and last positions differ as soon as the path appears a second time.
    EXPECT_EQ(missing.out.find(path), missing.out.rfind(path)) << "the path is said once: " << missing.out;
}

// Two games on one save would each write back their own values and lose the other's coins.
TEST(CommandLine, ASecondGameOnASaveInUseIsRefusedAndWritesNothing) {
    // The long waits keep the first game running, and so holding the save, while the second one
    // tries to open it.
    auto dir = writeScript("long.txt", "set coin_collect 1300\nwait 86400\nwait 86400\n").parent_path();
    auto store = dir / "shared" / "settings.db";
    std::filesystem::remove_all(dir / "shared");
    // The shell puts the game in the background and prints its process id. The game's own output
    // is discarded, so the id is the first line on the pipe.
    const std::string first = std::string(BUSGAME_BIN) + " script " + (dir / "long.txt").string() +
                              " --store " + store.string() + " > /dev/null 2>&1 & echo $!";
    FILE* p = popen(first.c_str(), "r");
    char pid[32] = {};
    ASSERT_NE(std::fgets(pid, sizeof pid, p), nullptr);
    pclose(p);
    const std::string pidText = std::string(pid).substr(0, std::string(pid).find('\n'));
    // Waits up to 100 × 20 ms = 2 s for the save to appear. The further 100 ms below are for the
    // write of 1300, which the file's existence alone does not prove.
    for (int i = 0; i < 100 && !std::filesystem::exists(store); ++i) usleep(20'000);
    usleep(100'000);

    auto second = writeScript("second.txt", "set coin_collect 300\n");
    Outcome r = run("script " + second.string() + " --store " + store.string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(store.string()), std::string::npos) << r.out;
    // The refusal names the process that holds the save, which must be the one started above.
    EXPECT_NE(r.out.find("process " + pidText), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(R"("kind")"), std::string::npos) << "nothing ran: " << r.out;
    (void)std::system(
        ("kill " + pidText + "; while kill -0 " + pidText + " 2>/dev/null; do sleep 0.05; done").c_str());
    // The first game has to be gone before this run, or the dump would be refused as well. 1300
    // shows that its write was kept and the second game's 300 never reached the save.
    auto dump = writeScript("dump2.txt", "store\n");
    Outcome after = run("script " + dump.string() + " --store " + store.string());
    EXPECT_NE(after.out.find(R"("coin_collect":1300)"), std::string::npos) << after.out;
}

TEST(CommandLine, ADamagedSaveIsToldInTheTraceAndOnStderr) {
    auto dir = writeScript("show.txt", "store\n").parent_path();
    auto store = dir / "damaged" / "settings.db";
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << "not a save at all";
    Outcome r = run("script " + (dir / "show.txt").string() + " --store " + store.string());  // stderr too
    // A damaged save does not fail the run: the game goes on with a new one.
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(R"("kind":"log","level":"error","text":"Your saved game )" + store.string() +
                         " could not be read"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("It was kept aside as " + store.string() + ".corrupt-"), std::string::npos)
        << "says where the old file went: " << r.out;
    EXPECT_NE(r.out.find("a new game was started"), std::string::npos) << r.out;
    // The "busgame: " prefix marks the message on standard error; the JSON line checked above is
    // the trace's copy. Both are in `out` because run() merges the streams.
    EXPECT_NE(r.out.find("busgame: Your saved game "), std::string::npos) << r.out;
}

TEST(CommandLine, VersionAndHelpAnswer) {
    Outcome v = run("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("busgame"), std::string::npos);
    Outcome h = run("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("script"), std::string::npos);
    // Each subcommand's help gives every option's default, and a numeric one its range.
    struct Says {
        const char* args;
        std::vector<const char*> parts;
    };
    // A part such as "INT:1..1000=60" reads as type, range and default. The ranges here match the
    // limits in the refusal messages tested above.
    for (const auto& c :
         {Says{"script --help", {"INT:1..1000=60", "default: in memory"}},
          Says{"monkey --help", {"=1", "UINT:1..1000000000=100000"}},
          Says{"sweep --help", {"=buttons,tilt,wheel", "=0-3", "=1-50", "default: none", "default: off"}},
          Says{"play --help", {"default: the user's data folder", "default: none"}},
          Says{"golden --help", {"=tests/golden", "default: off"}}}) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.code, 0) << c.args;
        for (const char* part : c.parts)
            EXPECT_NE(r.out.find(part), std::string::npos) << c.args << ": " << r.out;
    }
}

}  // namespace
