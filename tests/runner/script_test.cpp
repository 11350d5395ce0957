/*
 * Pins down the script language and the reading of script files. Table-driven tests feed single
 * lines to parseScript through parseOne and rejectOne, while the multi-line tests check that good
 * commands and errors are collected side by side, each with its line number. Operation names are
 * checked in a separate step that adds to the errors of an earlier parse. The file tests go
 * through readScriptFile on a scratch folder and look at its error text, with the raw bytes passed
 * on for the parser to interpret.
 */
#include "runner/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runner/script_file.h"

namespace runner {
namespace {

// Parses a one-line script that must be accepted.
Action parseOne(const std::string& line) {
    const ParseResult r = parseScript(line);
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front().message);
    EXPECT_EQ(r.commands.size(), 1u);
    // EXPECT lets the test go on after a failure, so an empty result yields a default Action
    // instead of calling front() on an empty vector.
    return r.commands.empty() ? Action{} : r.commands.front().action;
}

// Parses a one-line script that must be rejected, returning its message.
std::string rejectOne(const std::string& line) {
    const ParseResult r = parseScript(line);
    // A bad line leaves no command behind and gives exactly one error, however much of it is
    // wrong.
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(r.errors.size(), 1u);
    if (r.errors.empty()) return {};
    // Line numbers start at 1.
    EXPECT_EQ(r.errors.front().line, 1);
    return r.errors.front().message;
}

TEST(ParseScript, AcceptsEveryCommandForm) {
    // Range ends are inclusive, as with 86400 seconds or 3600 for the ads delay. Names run to the
    // end of the line: outer blanks go but inner ones stay, so "  two  words  " keeps its double
    // space. A '#' starts a comment after a blank but belongs to the name in "Sign#2". Integers
    // are decimal even with leading zeros, so 007 is 7.
    const std::vector<std::pair<std::string, Action>> cases = {
        {"wait 1.5", cmd::Wait{1.5}},
        {"wait 0", cmd::Wait{0.0}},
        {"wait 86400", cmd::Wait{86400.0}},
        {"wait 1e2", cmd::Wait{100.0}},
        {"wait .5", cmd::Wait{0.5}},
        {"\t wait\t2  ", cmd::Wait{2.0}},
        {"frames 0", cmd::Frames{0}},
        {"frames 100000000", cmd::Frames{100'000'000}},
        {"press StartEngine", cmd::Press{"StartEngine", std::nullopt}},
        {"press selectLevel 3", cmd::Press{"selectLevel", 3}},
        {"press selectLevel -2147483648", cmd::Press{"selectLevel", -2147483647 - 1}},
        {"tap ModePanel/2", cmd::Tap{"ModePanel/2"}},
        {"tap Lights (l)/0", cmd::Tap{"Lights (l)/0"}},
        {"contact GameOver", cmd::Contact{"GameOver"}},
        {"contact   two  words  ", cmd::Contact{"two  words"}},
        {"drive 1 -1", cmd::Drive{1.0, -1.0}},
        {"drive -0.25 0.5", cmd::Drive{-0.25, 0.5}},
        {"set levelNumber 2147483647", cmd::Set{"levelNumber", 2147483647}},
        {"set Sound -2147483648", cmd::Set{"Sound", -2147483647 - 1}},
        {"set Sound 007", cmd::Set{"Sound", 7}},
        {"network on", cmd::Network{true}},
        {"network off", cmd::Network{false}},
        {"ads fill on", cmd::AdsFill{true}},
        {"ads fill off", cmd::AdsFill{false}},
        {"ads delay 0.2", cmd::AdsDelay{0.2}},
        {"ads delay 3600", cmd::AdsDelay{3600.0}},
        {"ads present ok", cmd::AdsPresent{true}},
        {"ads present fail", cmd::AdsPresent{false}},
        {"analytics ready", cmd::Analytics{true}},
        {"analytics fail", cmd::Analytics{false}},
        {"ad close", cmd::AdClose{}},
        {"ad reward", cmd::AdReward{}},
        {"app background", cmd::AppState{true}},
        {"app foreground", cmd::AppState{false}},
        {"show Lights (l)", cmd::Show{"Lights (l)"}},
        {"show Canvas/2/0", cmd::Show{"Canvas/2/0"}},
        {"show Sign#2", cmd::Show{"Sign#2"}},
        {"show Bus # the player's", cmd::Show{"Bus"}},
        {"show Caf\xC3\xA9", cmd::Show{"Caf\xC3\xA9"}},
        {"store", cmd::Store{}},
        {"state", cmd::State{}},
    };
    for (const auto& [line, want] : cases) {
        // Adds the script line to any failure, including those raised inside parseOne.
        SCOPED_TRACE(line);
        EXPECT_EQ(parseOne(line), want);
    }
}

TEST(ParseScript, RejectsBadLinesWithAShortReason) {
    // Each message names the first problem met. Numbers too large to represent count as out of
    // range, so "wait 1e999" gets the range message while "inf" and "nan" get the finite-number
    // one. Commands and keywords are case-sensitive. A control byte in a quoted token is shown
    // escaped, so the byte 0x01 appears as the four characters \x01.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"jump", "unknown command 'jump'"},
        {"Wait 1", "unknown command 'Wait'"},
        {"wait", "wait: expected seconds"},
        {"wait abc", "wait: expected seconds, got 'abc'"},
        {"wait 1 2", "wait: unexpected extra argument '2'"},
        {"wait -1", "wait: seconds must be between 0 and 86400"},
        {"wait 86400.5", "wait: seconds must be between 0 and 86400"},
        {"wait 1e999", "wait: seconds must be between 0 and 86400"},
        {"wait nan", "wait: seconds must be a finite number, got 'nan'"},
        {"wait inf", "wait: seconds must be a finite number"},
        {"wait infinity", "wait: seconds must be a finite number"},
        {"wait 0x10", "wait: expected seconds, got '0x10'"},
        {"wait +1", "wait: expected seconds, got '+1'"},
        {"wait 1,5", "wait: expected seconds, got '1,5'"},
        {"wait 1s", "wait: expected seconds, got '1s'"},
        {"wait 1#x", "wait: expected seconds, got '1#x'"},
        {"frames", "frames: expected a frame count"},
        {"frames 1.5", "frames: expected a whole number of frames, got '1.5'"},
        {"frames 1e3", "frames: expected a whole number of frames"},
        {"frames -1", "frames: count must be between 0 and 100000000"},
        {"frames 100000001", "frames: count must be between 0 and 100000000"},
        {"frames 99999999999999999999", "frames: count must be between 0 and 100000000"},
        {"press", "press: expected an operation"},
        {"press selectLevel x", "press: expected an integer argument, got 'x'"},
        {"press selectLevel 2147483648", "press: argument '2147483648' is out of range"},
        {"press selectLevel 1 2", "press: unexpected extra argument '2'"},
        {"contact", "contact: expected a tag"},
        {"contact    # nothing", "contact: expected a tag"},
        {"drive", "drive: expected throttle and steer"},
        {"drive 1", "drive: expected steer"},
        {"drive 1.5 0", "drive: throttle must be between -1 and 1"},
        {"drive 0 -1.01", "drive: steer must be between -1 and 1"},
        {"drive nan 0", "drive: throttle must be a finite number"},
        {"drive 0 x", "drive: expected steer, got 'x'"},
        {"drive 0 0 0", "drive: unexpected extra argument '0'"},
        {"set", "set: expected a key and an integer value"},
        {"set Sound", "set: expected an integer value"},
        {"set Sound 1.0", "set: expected an integer value, got '1.0'"},
        {"set Sound 2147483648", "set: value '2147483648' is out of range (-2147483648 to 2147483647)"},
        {"set Sound -2147483649", "set: value '-2147483649' is out of range"},
        {"set Sound 99999999999999999999", "set: value '99999999999999999999' is out of range"},
        {"set Sound 1 2", "set: unexpected extra argument '2'"},
        {"network", "network: expected on or off"},
        {"network ON", "network: expected on or off, got 'ON'"},
        {"network on off", "network: unexpected extra argument 'off'"},
        {"ads", "ads: expected fill, delay or present"},
        {"ads load", "ads: expected fill, delay or present, got 'load'"},
        {"ads fill", "ads fill: expected on or off"},
        {"ads fill yes", "ads fill: expected on or off, got 'yes'"},
        {"ads delay", "ads delay: expected seconds"},
        {"ads delay 3601", "ads delay: seconds must be between 0 and 3600"},
        {"ads delay -0.1", "ads delay: seconds must be between 0 and 3600"},
        {"ads delay inf", "ads delay: seconds must be a finite number"},
        {"ads delay 1 2", "ads delay: unexpected extra argument '2'"},
        {"ads present", "ads present: expected ok or fail"},
        {"ads present okay", "ads present: expected ok or fail, got 'okay'"},
        {"analytics ok", "analytics: expected ready or fail, got 'ok'"},
        {"ad", "ad: expected close or reward"},
        {"ad dismiss", "ad: expected close or reward, got 'dismiss'"},
        {"ad close now", "ad: unexpected extra argument 'now'"},
        {"app", "app: expected background or foreground"},
        {"app pause", "app: expected background or foreground, got 'pause'"},
        {"show", "show: expected an object name"},
        {"show # just a comment", "show: expected an object name"},
        {"store all", "store: unexpected extra argument 'all'"},
        {"state now", "state: unexpected extra argument 'now'"},
        {"jump\x01", "unknown command 'jump\\x01'"},
        {"show Caf\xE9", "line is not valid UTF-8 text"},
        {"show \xED\xA0\x80", "line is not valid UTF-8 text"},  // an encoded surrogate
        {"show \xC0\xAF", "line is not valid UTF-8 text"},      // an overlong '/'
    };
    for (const auto& [line, fragment] : cases) {
        SCOPED_TRACE(line);
        const std::string message = rejectOne(line);
        // Searches for a fragment, so a table entry may leave out the tail of a message, such as
        // the "got" part.
        EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

// The operations are checked apart from the parser, against the set the caller has (the layouts' buttons).
TEST(CheckOperations, APressOfAnOperationNoButtonIsBoundToIsABadLineInLineOrder) {
    // std::less<> lets the set be searched with other string types without building a std::string
    // first.
    const std::set<std::string, std::less<>> known{"StartEngine", "selectLevel"};
    ParseResult r = parseScript(
        "press StartEngine\npress NoSuchOp\njump\npress selectLevel 3\n"
        "press startengine\ntap NoSuchOp\n");
    checkOperations(r, known);
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0], (ScriptError{2, "press: no button of the game is bound to operation 'NoSuchOp'"}));
    EXPECT_EQ(r.errors[1].line, 3);
    EXPECT_EQ(r.errors[2],
              (ScriptError{5, "press: no button of the game is bound to operation 'startengine'"}));
}

TEST(ParseScript, CutsALongBadTokenShort) {
    const std::string message = rejectOne(std::string(500, 'x'));
    // rfind with position 0 matches at the very start or not at all, which makes it a prefix test.
    EXPECT_EQ(message.rfind("unknown command 'xxxx", 0), 0u);
    EXPECT_NE(message.find("...'"), std::string::npos);
    // The 500-byte token must not be copied whole into the message.
    EXPECT_LT(message.size(), 80u);

    // The cut never splits a character: 'é' is two bytes, and 39 bytes of 'a' put one across the limit.
    const std::string accented = rejectOne("wait " + std::string(39, 'a') + "\xC3\xA9");
    // The 39 letters are followed directly by the dots: the accented character would end at byte
    // 41, so it is dropped whole rather than cut after its first byte.
    EXPECT_NE(accented.find(std::string(39, 'a') + "...'"), std::string::npos) << accented;
}

TEST(ParseScript, ReportsEveryBadLineWithItsNumber) {
    const ParseResult r = parseScript(
        "wait 1\n"
        "jump\n"
        "\n"
        "drive 2 0\n"
        "press StartEngine\n"
        "set Sound 1e3\n"
        "frames 10\n"
        "ads delay\n");
    // Compares whole messages, not fragments, so a change of wording in any of these four shows up
    // here.
    EXPECT_EQ(r.errors, (std::vector<ScriptError>{
                            {2, "unknown command 'jump'"},
                            {4, "drive: throttle must be between -1 and 1, got '2'"},
                            {6, "set: expected an integer value, got '1e3'"},
                            {8, "ads delay: expected seconds"},
                        }));
    // Errors do not discard the good commands around them; a caller has to look at ok() before
    // running what was parsed.
    EXPECT_EQ(r.commands, (std::vector<Command>{
                              {1, cmd::Wait{1.0}},
                              {5, cmd::Press{"StartEngine", std::nullopt}},
                              {7, cmd::Frames{10}},
                          }));
    EXPECT_FALSE(r.ok());
}

TEST(ParseScript, SkipsCommentsAndBlanksButKeepsLineNumbers) {
    // A comment may start the line, follow blanks or follow a tab. In "Gate#3 # tag" the first '#'
    // has no blank before it and stays in the tag, while the second starts the comment. The last
    // line counts without a newline.
    const ParseResult r = parseScript(
        "# a play-test of level 1\n"
        "   # indented comment\n"
        "\n"
        " \t \n"
        "#wait 5\n"
        "press selectLevel 1   # the first level\n"
        "show Bus\t# tab before the comment\n"
        "contact Gate#3 # tag keeps its '#'\n"
        "state");  // no final newline
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.commands, (std::vector<Command>{
                              {6, cmd::Press{"selectLevel", 1}},
                              {7, cmd::Show{"Bus"}},
                              {8, cmd::Contact{"Gate#3"}},
                              {9, cmd::State{}},
                          }));
}

TEST(ParseScript, EmptyScriptIsValid) {
    // The last entry is a byte order mark with nothing after it, which must not be taken for a
    // command.
    for (const char* text : {"", "\n\n", "# only a comment\n", "\xEF\xBB\xBF"}) {
        const ParseResult r = parseScript(text);
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.commands.empty());
    }
}

TEST(ParseScript, AcceptsWindowsLineEndingsAndAByteOrderMark) {
    // The mark must not become part of "wait", and no '\r' may end up in a name or in the message
    // for "jump". The last line ends in a bare '\r', which is dropped as well.
    const ParseResult r = parseScript(
        "\xEF\xBB\xBFwait 1\r\n"
        "show Lights (l)\r\n"
        "\r\n"
        "# comment\r\n"
        "contact finishline\r\n"
        "jump\r\n"
        "network off\r");
    EXPECT_EQ(r.commands, (std::vector<Command>{
                              {1, cmd::Wait{1.0}},
                              {2, cmd::Show{"Lights (l)"}},
                              {5, cmd::Contact{"finishline"}},
                              {7, cmd::Network{false}},
                          }));
    EXPECT_EQ(r.errors, (std::vector<ScriptError>{{6, "unknown command 'jump'"}}));
}

TEST(ParseScript, InvalidBytesInACommentAreIgnored) {
    // The same byte in a name makes the line invalid, so the comment has to be cut off before the
    // encoding is checked.
    const ParseResult r = parseScript("wait 1 # caf\xE9\n");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.commands.size(), 1u);
}

// Each test gets its own scratch folder, removed afterwards.
class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests apart when they run at the same time in
        // separate processes.
        dir_ = std::filesystem::temp_directory_path() /
               ("busgame_script_file_" + std::to_string(::getpid()) + "_" + info->name());
        // Clears anything left by an earlier run that had the same process id.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // One test takes all permissions from the script, so they are given back before the folder
        // is removed. The error code overload keeps this from throwing in tests that never wrote
        // the file.
        std::filesystem::permissions(dir_ / "script.txt", std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path write(const std::string& bytes) {
        const auto path = dir_ / "script.txt";
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before the path is returned. Binary mode prevents any newline
        // translation.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(ScriptFileTest, ReadsTheBytesUnchanged) {
    // The '\r' has to survive reading: line endings are dealt with by the parser, not the reader.
    const std::string text = "wait 1\r\nshow Bus\n";
    const ScriptText got = readScriptFile(write(text));
    ASSERT_TRUE(got.ok()) << got.error;
    EXPECT_EQ(got.text, text);
}

TEST_F(ScriptFileTest, ReportsAMissingFileOrADirectory) {
    const ScriptText missing = readScriptFile(dir_ / "nope.txt");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("nope.txt"), std::string::npos) << missing.error;
    // Expects the system's own wording for the failure next to the file name.
    EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;

    // A directory exists and may even open for reading, so it needs a message of its own.
    const ScriptText directory = readScriptFile(dir_);
    EXPECT_NE(directory.error.find("is a directory"), std::string::npos) << directory.error;
}

TEST_F(ScriptFileTest, AcceptsSixteenMebibytesAndNoMore) {
    // The limit is inclusive: a file of exactly kMaxScriptBytes is read, and one more byte is
    // refused.
    EXPECT_TRUE(readScriptFile(write(std::string(kMaxScriptBytes, '\n'))).ok());
    const ScriptText big = readScriptFile(write(std::string(kMaxScriptBytes + 1, '\n')));
    EXPECT_NE(big.error.find("larger than 16 MiB"), std::string::npos) << big.error;
    // A file over the limit gives no text at all, not a truncated script that could still parse.
    EXPECT_TRUE(big.text.empty());
}

TEST_F(ScriptFileTest, RejectsANulByteNamingItsLine) {
    const ScriptText got = readScriptFile(write(std::string("wait 1\nsh\0ow\n", 13)));
    EXPECT_NE(got.error.find("NUL byte on line 2"), std::string::npos) << got.error;
}

TEST_F(ScriptFileTest, ReportsAnUnreadableFile) {
    const auto path = write("wait 1\n");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // Some users, such as root, can open the file despite its permissions. The failure cannot be
    // produced then, so the test is skipped.
    if (std::ifstream(path).is_open()) GTEST_SKIP() << "running with permission to read anything";
    const ScriptText got = readScriptFile(path);
    EXPECT_NE(got.error.find("Permission denied"), std::string::npos) << got.error;
}

}  // namespace
}  // namespace runner
