#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/sqlite_store.h"
#include "support/faulty_vfs.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

namespace fs = std::filesystem;
using engine::SettingsStore;
using engine::SqliteStore;
using engine::StoreOpenError;
using ::testing::HasSubstr;
using Values = std::vector<std::pair<std::string, int32_t>>;

// Lets a caller that knows only std::runtime_error still catch a failed open and read its message.
static_assert(std::is_base_of_v<std::runtime_error, StoreOpenError>);

// Every line of the log, info and error, in order.
class AllLog {
public:
    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
    [[nodiscard]] std::string last() const { return lines_.empty() ? "" : lines_.back(); }

private:
    std::vector<std::string> lines_;
    engine::ScopedLogSink sink_{
        [this](engine::LogLevel, std::string_view text) { lines_.emplace_back(text); }};
};

// Collects the error lines logged during its own lifetime. Where a test creates it therefore
// matters: lines logged by earlier preparation are not counted.
class ErrorLog {
public:
    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    // Declared after the vector it fills, so it is set up later and taken down earlier, and no
    // line can arrive without a place to go. The lambda holds this object's address, so the object
    // has to stay where it is.
    engine::ScopedLogSink sink_{[this](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) lines_.emplace_back(text);
    }};
};

// Writes a file the way another program would, with a plain rollback journal so the bytes are all on disk.
void rawSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // An ASSERT in a helper returns from the helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message and leaves it to the caller to free; passing null is allowed.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Returns the first column of the first row, or -1 when opening, preparing or stepping gives no
// row, so a stored -1 looks the same as a failure.
int64_t rawQueryInt(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int64_t result = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = sqlite3_column_int64(stmt, 0);
    // The statement goes before the connection, since sqlite3_close refuses while a statement is
    // still open. Both calls accept null, which covers the early failures above.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// A file that cannot be opened reads as an empty string, so a caller that needs real content has
// to check for that.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed by the end of this statement and the
    // next reader sees all the bytes.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Spelled out rather than "k" + std::to_string(i), which trips a false -Wrestrict in g++ 12 at -O3.
std::string numbered(std::string_view prefix, size_t i) {
    std::string key(prefix);
    key += std::to_string(i);
    return key;
}

// Gives the same 5,024 bytes on each call, so a test can compare a moved file with a second call.
// The multiplier is odd, so the tail runs through all 256 byte values: 7, 138, 13 and so on, zero
// bytes included.
std::string garbage() {
    std::string bytes = "this is not a save file\n";
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
    return bytes;
}

// The fields have fixed width and run from year to second, so comparing two stamps as text gives
// their order in time.
std::string utcStamp(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// The part of an aside name after "settings.db.corrupt-": a UTC stamp like 20261222T215700Z, then "-N" when
// `withCounter`. Returns the stamp, or "" when the name does not have that shape.
std::string asideStamp(const fs::path& aside, bool withCounter) {
    const std::string prefix = "settings.db.corrupt-";
    const std::string name = aside.filename().string();
    if (name.rfind(prefix, 0) != 0) return "";
    const std::string rest = name.substr(prefix.size());
    auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // substr returns fewer characters when the name is short, so the length is tested before any
    // position is read. Positions 0 to 7 are the date, 8 the T, 9 to 14 the time and 15 the Z.
    const std::string stamp = rest.substr(0, 16);
    if (stamp.size() != 16 || !digits(stamp.substr(0, 8)) || stamp[8] != 'T' || !digits(stamp.substr(9, 6)) ||
        stamp[15] != 'Z')
        return "";
    // With a counter "-2" passes while "-" and an empty tail do not; without one only an empty
    // tail passes.
    const std::string tail = rest.substr(16);
    const bool tailOk =
        withCounter ? tail.size() > 1 && tail[0] == '-' && digits(tail.substr(1)) : tail.empty();
    return tailOk ? stamp : "";
}

// Also finds the journals moved along with a save, as their names contain the same marker.
// Directory order is unspecified, so the result is sorted; a save then comes before its own
// "-wal", and set_difference can be used on the list.
std::vector<fs::path> asideFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// ---- The contract both stores keep ----

struct MemoryMaker {
    std::unique_ptr<SettingsStore> make() { return std::make_unique<engine::MemoryStore>(); }
    // There is no file to open again, so the same object comes back and the checks after a reopen
    // simply run on it once more.
    std::unique_ptr<SettingsStore> reopen(std::unique_ptr<SettingsStore> store) { return store; }
};

struct SqliteMaker {
    TempDir dir{"busgame-store"};
    ErrorLog log;
    std::unique_ptr<SettingsStore> make() { return SqliteStore::open(dir.path() / "settings.db"); }
    // A store of ours must come back whole and without complaint.
    std::unique_ptr<SettingsStore> reopen(std::unique_ptr<SettingsStore> store) {
        // The old store has to close first, because a second open of a save in use is refused.
        store.reset();
        auto again = make();
        // The log lives as long as the maker, so an error logged by an earlier write fails here
        // too, not only one from opening.
        EXPECT_THAT(log.lines(), ::testing::IsEmpty());
        EXPECT_THAT(asideFiles(dir.path()), ::testing::IsEmpty());
        return again;
    }
};

template <class Maker>
class SettingsStoreContract : public ::testing::Test {
protected:
    void reopen() { store = maker.reopen(std::move(store)); }

    // Declared before the store because it creates it. Destruction runs the other way, so the
    // store closes its file before the maker's temporary folder goes.
    Maker maker;
    std::unique_ptr<SettingsStore> store = maker.make();
};

// GoogleTest asks this for the suffix of each typed suite, so a failure reads "Sqlite" and not a
// bare index.
struct StoreNames {
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryMaker> ? "Memory" : "Sqlite";
    }
};
using Stores = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(SettingsStoreContract, Stores, StoreNames);

// getInt answers 0 both for an absent key and for a stored 0, so hasKey is what tells the two
// apart.
TYPED_TEST(SettingsStoreContract, NeverWrittenKeyReadsZeroAndWrittenZeroExists) {
    auto& s = *this->store;
    EXPECT_EQ(s.getInt("levelNumber"), 0);
    EXPECT_FALSE(s.hasKey("levelNumber"));
    EXPECT_TRUE(s.all().empty());

    s.setInt("coin_collect", 300);
    s.setInt("Sound", 0);
    this->reopen();
    // A new reference is needed: reopening may have destroyed the store that the first one refers
    // to.
    auto& r = *this->store;
    EXPECT_EQ(r.getInt("levelNumber"), 0);
    EXPECT_FALSE(r.hasKey("levelNumber"));
    EXPECT_TRUE(r.hasKey("Sound")) << "a stored 0 is not an absent key";
    EXPECT_EQ(r.getInt("Sound"), 0);
    // Entries come back in byte order of their keys, so the capital S sorts before the lower-case
    // c.
    EXPECT_EQ(r.all(), (Values{{"Sound", 0}, {"coin_collect", 300}}));
}

TYPED_TEST(SettingsStoreContract, OverwriteKeepsOnlyTheLatestValue) {
    auto& s = *this->store;
    s.setInt("coin_collect", 300);
    s.setInt("coin_collect", 150);
    EXPECT_EQ(s.getInt("coin_collect"), 150);
    // Written last before the reopen, so the value read back must be the third one and not an
    // earlier write that happened to reach the disk.
    s.setInt("coin_collect", -1850);
    this->reopen();
    EXPECT_EQ(this->store->getInt("coin_collect"), -1850);
    EXPECT_EQ(this->store->all(), (Values{{"coin_collect", -1850}}));
}

TYPED_TEST(SettingsStoreContract, ValuesRoundTripAcrossTheWholeRange) {
    const std::vector<int32_t> values{0,        1, -1, 49, -2000, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1,
                                      INT32_MAX};
    for (size_t i = 0; i < values.size(); ++i) this->store->setInt(numbered("k", i), values[i]);
    // The first pass reads from the store that took the writes, the second from the reopened one.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(this->store->getInt(numbered("k", i)), values[i])
                << "value " << values[i] << " pass " << pass;
        this->reopen();
    }
}

// Keys with quotes, placeholders, SQL text, an embedded zero byte or no characters must be stored
// as they are, neither interpreted nor trimmed. The length 10 is passed for the zero-byte key
// because the constructor would otherwise stop after "nul".
TYPED_TEST(SettingsStoreContract, KeysAreExactPlainData) {
    const std::vector<std::string> keys{
        "Player1",
        "player1",  // case matters
        "Player10",   "",           "it's",
        "say \"hi\"", "a;b",        "x'); DROP TABLE settings; --",
        "?1",         "Pläyer ☃ 🚌", std::string("nul\0inside", 10),
        " padded ",
    };
    // A std::map orders its strings by bytes, which is the order all() is expected to return.
    std::map<std::string, int32_t> expected;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Numbered from 1, so a key that got lost and reads as 0 cannot match its expected value.
        this->store->setInt(keys[i], static_cast<int32_t>(i + 1));
        expected[keys[i]] = static_cast<int32_t>(i + 1);
    }
    for (int pass = 0; pass < 2; ++pass) {
        auto& s = *this->store;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(s.hasKey(keys[i])) << "key [" << keys[i] << "] pass " << pass;
            EXPECT_EQ(s.getInt(keys[i]), static_cast<int32_t>(i + 1))
                << "key [" << keys[i] << "] pass " << pass;
        }
        // Would be found if the key with the zero byte had been cut off at it.
        EXPECT_FALSE(s.hasKey("nul"));
        EXPECT_FALSE(s.hasKey("PLAYER1"));
        EXPECT_EQ(s.all(), Values(expected.begin(), expected.end())) << "pass " << pass;
        this->reopen();
    }
}

// ---- The save file ----

class SqliteStoreTest : public ::testing::Test {
protected:
    // The file path is built from this folder, so the folder must be declared first. No database
    // exists until a test creates one.
    TempDir dir{"busgame-store"};
    fs::path file = dir.path() / "settings.db";
};

TEST_F(SqliteStoreTest, WriteSurvivesAKillRightAfterSetIntReturns) {
    // The temporary store closes at the end of this statement, before the fork, so the child
    // inherits no open SQLite connection.
    SqliteStore::open(file)->setInt("coin_collect", 100);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = SqliteStore::open(file);
        store->setInt("coin_collect", 400);
        store->setInt("LevelPlayed", 7);
        kill(getpid(), SIGKILL);  // no destructor, no checkpoint, no flush
        // Reached only if the kill fails; the exit code then makes the signal check in the parent
        // fail.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Dying from SIGKILL shows that the child got through both writes; an exception or an early
    // exit would give another status.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    ErrorLog log;
    auto store = SqliteStore::open(file);
    EXPECT_EQ(store->all(), (Values{{"LevelPlayed", 7}, {"coin_collect", 400}}));
    EXPECT_THAT(log.lines(), ::testing::IsEmpty());
}

TEST_F(SqliteStoreTest, CreatesMissingFolders) {
    const fs::path deep = dir.path() / "data" / "busgame" / "settings.db";
    // Both folder levels are absent at this point. The store is a temporary and has closed before
    // the next open.
    SqliteStore::open(deep)->setInt("Reward", 1);
    EXPECT_TRUE(fs::is_regular_file(deep));
    EXPECT_EQ(SqliteStore::open(deep)->getInt("Reward"), 1);
}

TEST_F(SqliteStoreTest, UnusablePathThrowsStoreOpenErrorNamingIt) {
    writeBytes(dir.path() / "plain", "x");
    fs::create_directory(dir.path() / "folder");
    // Three ways to be unusable: the parent is a plain file, a folder would have to be created
    // below a plain file, and the path itself is a folder.
    const std::vector<fs::path> paths{dir.path() / "plain" / "settings.db",
                                      dir.path() / "plain" / "a" / "settings.db", dir.path() / "folder"};
    ErrorLog log;
    for (const auto& path : paths) {
        try {
            auto store = SqliteStore::open(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const StoreOpenError& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.string()));
        }
    }
    // A refused open must leave what it found unchanged, and it reports through the exception
    // alone, without an error line.
    EXPECT_EQ(readBytes(dir.path() / "plain"), "x");
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
    EXPECT_THAT(log.lines(), ::testing::IsEmpty());
}

TEST_F(SqliteStoreTest, FolderWithoutPermissionThrowsStoreOpenError) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    // Without the write bit the folder can be entered and listed, but nothing can be created in
    // it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW((void)SqliteStore::open(locked / "settings.db"), StoreOpenError);
    EXPECT_THROW((void)SqliteStore::open(locked / "sub" / "settings.db"), StoreOpenError);
    // Given back so that the temporary folder can be removed afterwards.
    fs::permissions(locked, fs::perms::owner_all);

    // SQLite would quietly open it read-only, and every write of the run would then fail.
    SqliteStore::open(file)->setInt("Sound", 1);
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_THROW((void)SqliteStore::open(file), StoreOpenError);
}

// The function puts an unusable file at the given path; the name becomes part of the test's name.
struct CorruptCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// GoogleTest finds this by argument lookup and prints the name where it would otherwise dump the
// struct's bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.name;
}

class SqliteCorruptFileTest : public SqliteStoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(SqliteCorruptFileTest, IsMovedAsideWithOneErrorLineAndTheStoreStartsEmpty) {
    GetParam().make(file);
    const std::string original = readBytes(file);
    ASSERT_FALSE(original.empty());

    ErrorLog log;
    const std::string before = utcStamp(std::chrono::system_clock::now());
    auto store = SqliteStore::open(file);
    const std::string after = utcStamp(std::chrono::system_clock::now());

    EXPECT_TRUE(store->all().empty());
    const auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    const std::string stamp = asideStamp(aside[0], false);
    ASSERT_FALSE(stamp.empty()) << aside[0];
    EXPECT_TRUE(before <= stamp && stamp <= after) << stamp << " is not UTC now";
    EXPECT_EQ(readBytes(aside[0]), original) << "moved, not rewritten";
    ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_THAT(log.lines()[0], HasSubstr(file.string()));
    EXPECT_THAT(log.lines()[0], HasSubstr(aside[0].string()));
    EXPECT_THAT(log.lines()[0], HasSubstr("a new game was started"));

    // The fresh file at the original path is a working store.
    store->setInt("coin_collect", 300);
    store.reset();
    EXPECT_EQ(SqliteStore::open(file)->all(), (Values{{"coin_collect", 300}}));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(asideFiles(dir.path()).size(), 1u);
}

// A store of ours with a few pages of rows.
void fillStore(const fs::path& file) {
    // The store closes on return, which folds its log into the main file; the damage done
    // afterwards therefore hits the real rows.
    auto store = SqliteStore::open(file);
    for (int i = 0; i < 400; ++i) store->setInt(numbered("a fairly long key so the rows fill pages ", i), i);
}

// Scribbles on page `page` of the file, or on every page after the first for 0.
void damagePage(const fs::path& file, int64_t page) {
    const int64_t pageSize = rawQueryInt(file, "PRAGMA page_size");
    std::string bytes = readBytes(file);
    ASSERT_GT(static_cast<int64_t>(bytes.size()), 3 * pageSize);
    // Pages are numbered from 1, as SQLite does: with 4,096-byte pages, page 3 covers bytes 8,192
    // up to 12,288. Page 1 would start at 0 and is refused below, as is the negative start that a
    // failed page lookup of -1 leads to.
    const int64_t from = page == 0 ? pageSize : (page - 1) * pageSize;
    const int64_t to = page == 0 ? static_cast<int64_t>(bytes.size()) : page * pageSize;
    ASSERT_GT(from, 0);
    ASSERT_LE(to, static_cast<int64_t>(bytes.size()));
    for (int64_t i = from; i < to; i += 7) bytes[static_cast<size_t>(i)] = static_cast<char>(0xA5);
    writeBytes(file, bytes);
}

// The table layout that the store takes as its own: rows in it are skipped where unusable, but the
// table is not rebuilt.
const char* kSchema = "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";

// Two of the files never were a save: plain junk, and a valid database with some other table. The
// other three start as a filled store and are then damaged.
INSTANTIATE_TEST_SUITE_P(
    Files, SqliteCorruptFileTest,
    ::testing::Values(
        CorruptCase{"GarbageBytes", [](const fs::path& f) { writeBytes(f, garbage()); }},
        CorruptCase{
            "AnotherDatabase",
            [](const fs::path& f) {
                rawSql(f,
                       "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
            }},
        CorruptCase{"DamagedPages",
                    [](const fs::path& f) {
                        fillStore(f);
                        // The first page is spared, so the file still presents itself as a
                        // database and the damage shows only further in.
                        damagePage(f, 0);
                    }},
        CorruptCase{"CutShort",
                    [](const fs::path& f) {
                        fillStore(f);
                        // The start of the file is unchanged, but pages that it refers to are
                        // gone.
                        fs::resize_file(f, fs::file_size(f) / 2);
                    }},
        // Reading every row never touches the key index, but the next write would.
        CorruptCase{"DamagedKeyIndex",
                    [](const fs::path& f) {
                        fillStore(f);
                        // The schema table gives the page on which the key index begins, in the
                        // same numbering that damagePage uses.
                        damagePage(f,
                                   rawQueryInt(f, "SELECT rootpage FROM sqlite_schema WHERE type = 'index'"));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, MovingAsideNeverOverwritesAnEarlierCopy) {
    const auto now = std::chrono::system_clock::now();
    std::vector<fs::path> earlier;
    // Takes the plain name for each second from two before now to five after, eight files in all.
    // Whichever of those seconds the open falls in, its first choice of name is occupied and it
    // has to add a counter.
    for (int s = -2; s <= 5; ++s) {
        earlier.push_back(file.string() + ".corrupt-" + utcStamp(now + std::chrono::seconds(s)));
        writeBytes(earlier.back(), "earlier");
    }
    writeBytes(file, garbage());

    ErrorLog log;
    auto store = SqliteStore::open(file);
    EXPECT_TRUE(store->all().empty());
    for (const auto& p : earlier) EXPECT_EQ(readBytes(p), "earlier") << p;
    const auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), earlier.size() + 1);
    std::vector<fs::path> added;
    // Both lists must be sorted for this: asideFiles sorts its result, and the earlier names were
    // made with rising stamps.
    std::set_difference(aside.begin(), aside.end(), earlier.begin(), earlier.end(),
                        std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FALSE(asideStamp(added[0], true).empty()) << added[0];
    EXPECT_EQ(readBytes(added[0]), garbage());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(SqliteStoreTest, AJournalLeftByACrashGoesAsideWithItsFile) {
    // A killed writer leaves its commits in the WAL; if the main file is then damaged, that WAL must not be
    // replayed into the new store. (The store is filled first so the WAL holds only some of its pages.)
    fillStore(file);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = SqliteStore::open(file);
        for (int i = 0; i < 50; ++i) store->setInt(numbered("key", i), i);
        // Killed with the store open, so its commits stay in the log and are not folded into the
        // main file.
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const fs::path wal = file.string() + "-wal";
    ASSERT_TRUE(fs::exists(wal));
    const std::string walBytes = readBytes(wal);
    // Replaces the main file only; the log beside it is still intact and would be a candidate for
    // replay.
    writeBytes(file, garbage());

    ErrorLog log;
    auto store = SqliteStore::open(file);
    EXPECT_TRUE(store->all().empty());
    const auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 2u);  // the file and its WAL, paired the way SQLite names them
    EXPECT_EQ(aside[1], aside[0].string() + "-wal");
    EXPECT_EQ(readBytes(aside[1]), walBytes);
    store.reset();
    // Had the old log been replayed, some of the child's rows would turn up here.
    EXPECT_TRUE(SqliteStore::open(file)->all().empty());
    EXPECT_EQ(log.lines().size(), 1u);
}

struct OddRowsCase {
    const char* name;
    std::string sql;                 // run on a fresh file by another program
    Values kept;                     // what the store holds after opening
    std::vector<std::string> named;  // each is named in the one line about skipped rows
    bool rebuilt;                    // the table was replaced by one of ours, the old one kept
};

void PrintTo(const OddRowsCase& c, std::ostream* os) {
    *os << c.name;
}

class SqliteOddRowsTest : public SqliteStoreTest, public ::testing::WithParamInterface<OddRowsCase> {};

// A readable database is never moved aside for one odd row or an odd table: every good row stays.
TEST_P(SqliteOddRowsTest, KeepsEveryGoodRowAndNamesEachSkippedOne) {
    const auto& c = GetParam();
    rawSql(file, c.sql);
    ErrorLog log;
    auto store = SqliteStore::open(file);
    EXPECT_EQ(store->all(), c.kept);
    EXPECT_THAT(asideFiles(dir.path()), ::testing::IsEmpty());
    EXPECT_EQ(store->notices(), log.lines()) << "what was logged is what the front-end is handed";
    const size_t skipLines = c.named.empty() ? 0 : 1;
    ASSERT_EQ(log.lines().size(), skipLines + (c.rebuilt ? 1 : 0)) << ::testing::PrintToString(log.lines());
    if (skipLines == 1) {
        // Its own words: which rows went, and that the rest of the save stayed (not "a new game").
        EXPECT_THAT(log.lines()[0], HasSubstr("were skipped"));
        EXPECT_THAT(log.lines()[0], HasSubstr("Everything else in your saved game was kept"));
        EXPECT_THAT(log.lines()[0], HasSubstr(file.string()));
        for (const auto& name : c.named) EXPECT_THAT(log.lines()[0], HasSubstr(name));
    }
    if (c.rebuilt) {
        EXPECT_THAT(log.lines().back(), HasSubstr("settings_old_"));
    }

    // The store writes as usual, keys it skipped included, and the rows it could not use stay untouched.
    store->setInt("Player2", 1);
    store.reset();
    Values expected = c.kept;
    expected.emplace_back("Player2", 1);
    std::sort(expected.begin(), expected.end());
    ErrorLog again;
    EXPECT_EQ(SqliteStore::open(file)->all(), expected);
    // A rebuilt table leaves its odd rows in the old one; in our own table they stay, and are skipped again.
    EXPECT_EQ(again.lines().size(), c.rebuilt ? 0 : skipLines);
    if (c.rebuilt) {
        EXPECT_EQ(rawQueryInt(file, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'settings_old_%'"),
                  1);
    }
}

// In the first case 4294967296 and -2147483649 lie outside 32 bits and are skipped, while
// -2147483648 is the lowest value that fits and stays. The second has only good rows but a
// differently declared table, so it yields just the rebuild line. In the third the extra NOT NULL
// column has no default, so an insert of key and value alone would be refused. The last has no key
// column, so no row can be kept or named.
INSTANTIATE_TEST_SUITE_P(
    Files, SqliteOddRowsTest,
    ::testing::Values(
        OddRowsCase{"RowsOfOtherTypes",
                    std::string(kSchema) +
                        "INSERT INTO settings VALUES('coin_collect', 500), ('Sound', 'abc'), ('Reward', 5.5),"
                        "(x'0102', 3), ('LevelPlayed', 4294967296), ('levelNumber', -2147483649),"
                        "('Player1', -2147483648);",
                    {{"Player1", INT32_MIN}, {"coin_collect", 500}},
                    {"\"Sound\"", "\"Reward\"", "x'0102'", "\"LevelPlayed\"", "\"levelNumber\""},
                    false},
        OddRowsCase{"ValueColumnDeclaredInt",
                    "CREATE TABLE settings(key TEXT PRIMARY KEY, value INT);"
                    "INSERT INTO settings VALUES('coin_collect', 500), ('Sound', 1);",
                    {{"Sound", 1}, {"coin_collect", 500}},
                    {},
                    true},
        OddRowsCase{"OneExtraColumn",
                    "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER, note TEXT NOT NULL);"
                    "INSERT INTO settings VALUES('coin_collect', 500, 'a'), ('Sound', 'loud', 'b');",
                    {{"coin_collect", 500}},
                    {"\"Sound\""},
                    true},
        OddRowsCase{"NoKeyColumnAtAll",
                    "CREATE TABLE settings(name TEXT, amount REAL); INSERT INTO settings VALUES('a', 1.5);",
                    {},
                    {},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, FailedWriteIsLoggedAndTheValueKeptInMemory) {
    const std::vector<std::pair<const char*, std::function<void()>>> failures{
        {"file removed", [&] { fs::remove(file); }},
        // Another program's trigger refuses the insert: stands in for a full disk, which a test cannot make.
        {"write refused",
         [&] {
             rawSql(file,
                    "CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'no room'); "
                    "END;");
         }},
    };
    for (const auto& [what, breakIt] : failures) {
        SCOPED_TRACE(what);
        // Each round starts from nothing. The log files go too, or leftovers of the previous round
        // could be applied to the new database.
        fs::remove_all(dir.path() / "settings.db");
        fs::remove(file.string() + "-wal");
        fs::remove(file.string() + "-shm");
        auto store = SqliteStore::open(file);
        EXPECT_TRUE(store->setInt("coin_collect", 300));
        breakIt();

        // Created after the successful write, so its count starts with the first failing one.
        ErrorLog log;
        EXPECT_FALSE(store->setInt("LevelPlayed", 4));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_THAT(log.lines()[0], HasSubstr("\"LevelPlayed\""));
        EXPECT_THAT(log.lines()[0], HasSubstr(file.string()));
        // A false return means that the value was not saved, not that it was refused: reads in
        // this run still see it.
        EXPECT_EQ(store->getInt("LevelPlayed"), 4);
        EXPECT_EQ(store->all(), (Values{{"LevelPlayed", 4}, {"coin_collect", 300}}));
        store->setInt("Sound", 1);
        EXPECT_EQ(log.lines().size(), 2u) << "one line per failed write";
    }
}

// ---- One game per save, proved writable, no log left behind ----

TEST_F(SqliteStoreTest, ASecondGameOnTheSaveIsRefusedAndWritesNothing) {
    auto first = SqliteStore::open(file);
    first->setInt("coin_collect", 1300);
    const std::string before = readBytes(file);

    try {
        auto second = SqliteStore::open(file);
        ADD_FAILURE() << "a second store opened the same save";
    } catch (const StoreOpenError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file.string()));
        // The holder is this very process, so the message must carry our own process id.
        EXPECT_THAT(e.what(), HasSubstr("process " + std::to_string(getpid())));
    }
    // From another process as well, which is what two games are.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child inherits a copy of the first store and must not run its destructor, so it leaves
    // through _exit on both paths. Code 7 means refused as expected, 0 that the second game got in
    // and wrote.
    if (child == 0) {
        try {
            auto second = SqliteStore::open(file);
            second->setInt("coin_collect", 1);
            _exit(0);
        } catch (const StoreOpenError&) {
            _exit(7);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "child status " << status;
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(first->getInt("coin_collect"), 1300);

    first.reset();
    EXPECT_EQ(SqliteStore::open(file)->getInt("coin_collect"), 1300)
        << "the save is free once the first closes";
}

TEST_F(SqliteStoreTest, ASaveThatOpensButCannotBeWrittenIsRefusedAtOpen) {
    SqliteStore::open(file)->setInt("coin_collect", 500);
    const std::string before = readBytes(file);
    // A folder where the shared-memory file goes: SQLite opens the file, then fails every write.
    fs::create_directory(file.string() + "-shm");
    ErrorLog log;
    try {
        auto store = SqliteStore::open(file);
        ADD_FAILURE() << "opened a save that cannot be written";
    } catch (const StoreOpenError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file.string() + "-shm is a folder"));
    }
    // A sound save that merely cannot be written must not be treated as corrupt: it is neither
    // changed nor moved aside.
    EXPECT_EQ(readBytes(file), before);
    EXPECT_THAT(asideFiles(dir.path()), ::testing::IsEmpty());

    fs::remove(file.string() + "-shm");
    EXPECT_EQ(SqliteStore::open(file)->getInt("coin_collect"), 500);
}

TEST_F(SqliteStoreTest, ALogLeftByAnotherUserIsRefusedAtOpen) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Opened and closed once, so that 500 is in the main file; the 650 written by the next
        // store is then only in the log.
        SqliteStore::open(file)->setInt("coin_collect", 500);
        auto store = SqliteStore::open(file);
        store->setInt("coin_collect", 650);
        kill(getpid(), SIGKILL);  // leaves its log behind
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const fs::path wal = file.string() + "-wal";
    ASSERT_TRUE(fs::exists(wal));
    // With the write permission gone, our own log behaves like one that belongs to another user.
    fs::permissions(wal, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        auto store = SqliteStore::open(file);
        ADD_FAILURE() << "opened a save whose log cannot be written";
    } catch (const StoreOpenError& e) {
        EXPECT_THAT(e.what(), HasSubstr(wal.string()));
    }
    fs::permissions(wal, fs::perms::owner_all);
    // Reading 650 and not 500 shows that the refused open left the log in place, and that it is
    // replayed once it can be written.
    EXPECT_EQ(SqliteStore::open(file)->getInt("coin_collect"), 650);
}

TEST_F(SqliteStoreTest, ACleanCloseLeavesNoLogSoARestoredBackupHoldsExactly) {
    auto store = SqliteStore::open(file);
    store->setInt("coin_collect", 100);
    store.reset();
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    const fs::path backup = dir.path() / "backup.db";
    // Copying the main file alone is a complete backup only because no log is left beside it.
    fs::copy_file(file, backup);

    store = SqliteStore::open(file);
    for (int i = 0; i < 3000; ++i) store->setInt("coin_collect", 1000 + i);  // past a checkpoint or two
    store.reset();
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));

    // If the log of the later session were still there, SQLite could apply its pages to the
    // restored file, and the 3999 written last might come back in place of 100.
    fs::copy_file(backup, file, fs::copy_options::overwrite_existing);
    EXPECT_EQ(SqliteStore::open(file)->all(), (Values{{"coin_collect", 100}}));
}

TEST_F(SqliteStoreTest, TheLogStaysBoundedOverManyWrites) {
    auto store = SqliteStore::open(file);
    for (const char* key : {"levelNumber", "LevelPlayed", "Reward", "Sound"}) store->setInt(key, 1);
    const fs::path wal = file.string() + "-wal";
    uintmax_t largest = 0;
    for (int i = 0; i < 30'000; ++i) {
        ASSERT_TRUE(store->setInt("coin_collect", i));
        // Sampled every 500 writes, so a peak that has already passed by the end of the run is
        // still likely to be noticed.
        if (i % 500 == 0) largest = std::max(largest, fs::file_size(wal));
    }
    // Without checkpoints it would grow by about 4 KiB a write, to over 100 MiB here. Writing without a
    // pause, as here, the store's limit (16 MiB) holds it, give or take a checkpoint in progress on the other
    // thread.
    EXPECT_LT(largest, uintmax_t{32} << 20) << "the log grew to " << largest << " bytes";
    EXPECT_EQ(store->getInt("coin_collect"), 29'999);
}

// The game's writes never start the log over (a read the checkpointer holds stops them); in a pause the
// checkpointer folds the log in and starts it over itself (the log's header then counts one more
// checkpoint), so the writes after it reuse the log's start.
TEST_F(SqliteStoreTest, InAPauseTheCheckpointerStartsTheLogOver) {
    auto store = SqliteStore::open(file);
    const fs::path wal = file.string() + "-wal";
    // The four bytes are only compared for equality, so their byte order does not matter.
    auto checkpoints = [&] {  // the header's checkpoint sequence number, bytes 12 to 15
        std::ifstream in(wal, std::ios::binary);
        std::array<unsigned char, 16> header{};
        in.read(reinterpret_cast<char*>(header.data()), header.size());
        return std::vector<unsigned char>(header.begin() + 12, header.end());
    };
    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(store->setInt("coin_collect", i));  // past 1,000 pages
    // Taken right after the writes, so a difference seen later comes from the checkpointer and not
    // from a write of ours.
    const auto before = checkpoints();
    // The checkpointer runs on spare time: a loaded machine may keep it waiting a while.
    for (int waited = 0; waited < 600 && checkpoints() == before; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(checkpoints(), before) << "the log was not started over in the pause";
    // Starting the log over reuses the file from its beginning without shortening it. An equal
    // number of similar writes should therefore fit into the present size, and growth would mean
    // that they were appended.
    const uintmax_t size = fs::file_size(wal);
    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(store->setInt("coin_collect", 2000 + i));
    EXPECT_LE(fs::file_size(wal), size) << "the writes after the pause did not reuse the log's start";
    EXPECT_EQ(store->getInt("coin_collect"), 3199);
}

// ---- Writes that fail: kept, retried, flushed at exit ----

// A full disk (the file layer refuses every write) for a while: each failed write is kept, the latest value
// per key, and lands once the disk takes writes again, through the next write, a retry, or the close at exit.
TEST_F(SqliteStoreTest, FailedWritesAreKeptAndLandOnceTheDiskTakesWritesAgain) {
    enum class Lands { NextWrite, Retry, AtExit, Never };
    testing_support::FaultyVfs disk;
    for (Lands how : {Lands::NextWrite, Lands::Retry, Lands::AtExit, Lands::Never}) {
        SCOPED_TRACE(static_cast<int>(how));
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
        auto store = SqliteStore::open(file);
        ASSERT_TRUE(store->setInt("coin_collect", 100));

        AllLog log;
        disk.failWrites(true);
        EXPECT_FALSE(store->setInt("coin_collect", 250));
        EXPECT_FALSE(store->setInt("Reward", 1));
        EXPECT_FALSE(store->setInt("coin_collect", 400));
        EXPECT_EQ(store->getInt("coin_collect"), 400) << "the game reads what it wrote";
        EXPECT_EQ(store->pendingWrites(), 2u) << "one per key, the latest value";
        EXPECT_EQ(store->pendingKeys(), (std::vector<std::string>{"Reward", "coin_collect"}));
        EXPECT_EQ(store->retryPending(), 2u) << "the disk is still full";
        ASSERT_EQ(log.lines().size(), 3u) << ::testing::PrintToString(log.lines());
        for (const auto& line : log.lines()) {
            EXPECT_THAT(line, HasSubstr("Progress is not being saved"));
            EXPECT_THAT(line, HasSubstr(file.string()));
        }
        EXPECT_THAT(log.lines()[1], HasSubstr("\"Reward\""));

        Values expected{{"Reward", 1}, {"coin_collect", 400}};
        if (how != Lands::Never) disk.failWrites(false);
        if (how == Lands::NextWrite) {
            EXPECT_TRUE(store->setInt("Sound", 1));
            expected = {{"Reward", 1}, {"Sound", 1}, {"coin_collect", 400}};
        }
        if (how == Lands::Retry) {
            EXPECT_EQ(store->retryPending(), 0u);
        }
        if (how == Lands::NextWrite || how == Lands::Retry) {
            EXPECT_EQ(store->pendingWrites(), 0u);
            EXPECT_THAT(log.last(), HasSubstr("Progress is saved again: the 2 changes"));
        }
        store.reset();
        if (how == Lands::AtExit) {
            EXPECT_THAT(log.last(), HasSubstr("Progress is saved again"));
        }
        if (how == Lands::Never) {
            EXPECT_THAT(log.last(),
                        HasSubstr("Progress was not saved: 2 changes (\"Reward\", \"coin_collect\")"));
            disk.failWrites(false);
            expected = {{"coin_collect", 100}};
        }
        EXPECT_EQ(SqliteStore::open(file)->all(), expected);
    }
}

// The frame loop retries the writes that wait every 2 s of real time, without the game writing.
TEST_F(SqliteStoreTest, TheFrameLoopRetriesWaitingWritesEveryTwoSeconds) {
    testing_support::FaultyVfs disk;
    engine::Engine e(SqliteStore::open(file));
    disk.failWrites(true);
    e.setInt("coin_collect", 150);
    EXPECT_EQ(e.unsavedWrites(), 1);
    e.tick(0.5);  // the first retry comes at once, and fails
    EXPECT_EQ(e.pendingWrites(), 1u);
    disk.failWrites(false);
    for (int i = 0; i < 3; ++i) e.tick(0.5);
    EXPECT_EQ(e.pendingWrites(), 1u) << "retried before 2 s had passed";
    e.tick(0.5);
    EXPECT_EQ(e.pendingWrites(), 0u);
    EXPECT_EQ(rawQueryInt(file, "SELECT value FROM settings WHERE key = 'coin_collect'"), 150);
}

// Under a file-size limit the system would end the process at the write (SIGXFSZ); the store ignores the
// signal, so the write fails (EFBIG), is kept, and lands once the limit is lifted.
TEST_F(SqliteStoreTest, AWritePastTheFileSizeLimitFailsAndIsKeptInsteadOfEndingTheGame) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it
        auto store = SqliteStore::open(file);
        store->setInt("coin_collect", 100);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t was = limit.rlim_cur;
        limit.rlim_cur = 4096;  // below the log's size: the next frame cannot be appended
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool failed = !store->setInt("coin_collect", 250) && store->pendingWrites() == 1;
        limit.rlim_cur = was;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool landed = store->setInt("Reward", 1) && store->pendingWrites() == 0;
        store.reset();
        _exit(failed && landed ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write under the limit did not fail, or was not kept and landed";
    EXPECT_EQ(SqliteStore::open(file)->all(), (Values{{"Reward", 1}, {"coin_collect", 250}}));
}

// ---- A damaged log ----

// A killed game leaves its last writes in the log: 400 coins and the reward, over 100 coins in the file.
void leaveALog(const fs::path& file) {
    SqliteStore::open(file)->setInt("coin_collect", 100);  // closed cleanly: in the file itself
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = SqliteStore::open(file);
        store->setInt("coin_collect", 400);
        store->setInt("Reward", 1);
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}

// SQLite drops a log whose checksums fail and would start it over at the next write. The store keeps it
// aside first, says so, and opens the file as it was before the log: damage to the first frame's header
// (bytes 40 to 100) or to its page.
TEST_F(SqliteStoreTest, ADamagedLogIsKeptAsideAndThePlayerTold) {
    const std::vector<std::pair<size_t, size_t>> damaged{{40, 100}, {2000, 2000}};
    for (const auto& [from, to] : damaged) {
        SCOPED_TRACE("bytes " + std::to_string(from) + " to " + std::to_string(to));
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
        leaveALog(file);
        const fs::path wal = file.string() + "-wal";
        std::string bytes = readBytes(wal);
        ASSERT_GT(bytes.size(), to);
        for (size_t i = from; i <= to; ++i) bytes[i] = static_cast<char>(0xA5);
        writeBytes(wal, bytes);

        ErrorLog log;
        auto store = SqliteStore::open(file);
        EXPECT_EQ(store->all(), (Values{{"coin_collect", 100}}));
        const auto aside = asideFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].filename().string().rfind("settings.db-wal.corrupt-", 0), 0u) << aside[0];
        EXPECT_EQ(readBytes(aside[0]), bytes) << "kept as it was found";
        ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
        EXPECT_EQ(store->notices(), log.lines());
        EXPECT_THAT(log.lines()[0], HasSubstr("could not be read"));
        EXPECT_THAT(log.lines()[0], HasSubstr(aside[0].string()));

        store->setInt("Sound", 1);
        store.reset();
        EXPECT_EQ(SqliteStore::open(file)->all(), (Values{{"Sound", 1}, {"coin_collect", 100}}));
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// What a kill leaves is no damage: a sound log is replayed without a word, also when its last frame was cut
// short.
TEST_F(SqliteStoreTest, ALogAKillCutShortIsReplayedWithoutAWord) {
    leaveALog(file);
    const fs::path wal = file.string() + "-wal";
    fs::resize_file(wal, fs::file_size(wal) - 100);
    ErrorLog log;
    auto store = SqliteStore::open(file);
    EXPECT_THAT(log.lines(), ::testing::IsEmpty());
    EXPECT_THAT(asideFiles(dir.path()), ::testing::IsEmpty());
    EXPECT_EQ(store->all(), (Values{{"coin_collect", 400}})) << "every whole transaction before the cut";
}

// ---- One game per save, whatever the path ----

// The lock is on the file itself: a symlink, a hard link or another spelling of the path finds it, in this
// process and from another one, and the second game writes nothing.
TEST_F(SqliteStoreTest, ASecondGameThroughAnotherNameForTheFileIsRefused) {
    fs::create_directory(dir.path() / "sub");
    const std::vector<std::pair<const char*, fs::path>> names{
        {"symlink", dir.path() / "link.db"},
        {"hard link", dir.path() / "sub" / "hard.db"},
        {"other spelling", dir.path() / "sub" / ".." / "settings.db"},
    };
    SqliteStore::open(file)->setInt("coin_collect", 1);  // the file exists before the links are made
    fs::create_symlink(file, names[0].second);
    fs::create_hard_link(file, names[1].second);
    for (const auto& [what, other] : names) {
        for (bool firstThroughOther : {false, true}) {
            SCOPED_TRACE(std::string(what) + (firstThroughOther ? ", the first game through it" : ""));
            auto first = SqliteStore::open(firstThroughOther ? other : file);
            ASSERT_TRUE(first->setInt("coin_collect", 1300));
            const fs::path second = firstThroughOther ? file : other;
            const std::string before = readBytes(file);
            try {
                auto again = SqliteStore::open(second);
                ADD_FAILURE() << "a second store opened the save through " << second;
            } catch (const StoreOpenError& e) {
                EXPECT_THAT(e.what(), HasSubstr("another copy of the game is using it (process " +
                                                std::to_string(getpid()) + ")"));
            }
            const pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                try {
                    auto again = SqliteStore::open(second);
                    again->setInt("coin_collect", 7);
                    _exit(0);
                } catch (const StoreOpenError& e) {
                    const std::string message = e.what();
                    _exit(message.find("(process " + std::to_string(getppid()) + ")") != std::string::npos
                              ? 7
                              : 8);
                }
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "child status " << status;
            EXPECT_EQ(readBytes(file), before) << "the second game wrote";
            EXPECT_FALSE(fs::exists(second.string() + "-wal") && !fs::equivalent(second, file))
                << "the second game made a log of its own";
            EXPECT_EQ(first->getInt("coin_collect"), 1300);
        }
    }
    EXPECT_EQ(SqliteStore::open(names[0].second)->getInt("coin_collect"), 1300);
    EXPECT_TRUE(fs::is_symlink(names[0].second)) << "the link stays a link";
}

// ---- Messages ----

// Runs `body` in a child process, as an unprivileged user when this is root (root writes anywhere); the
// child's exit code is body's.
int asUnprivileged(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SqliteStoreTest, AFolderThatCannotBeWrittenIsNamedInTheMessage) {
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(dir.path(), fs::perms::all);
    // A save in it, made while it could be written: the file can be written, its log cannot be made.
    const fs::path kept = locked / "kept.db";
    SqliteStore::open(kept)->setInt("coin_collect", 5);
    fs::permissions(kept, fs::perms::all);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const fs::path& save : {locked / "settings.db", kept}) {
        SCOPED_TRACE(save);
        const int code = asUnprivileged([&] {
            try {
                auto store = SqliteStore::open(save);
                return 1;
            } catch (const StoreOpenError& e) {
                const std::string message = e.what();
                const bool named =
                    message.find("the folder " + locked.string() + " cannot be written") != std::string::npos;
                if (!named) std::fprintf(stderr, "%s\n", e.what());
                return named ? 0 : 2;
            }
        });
        EXPECT_EQ(code, 0);
    }
    EXPECT_FALSE(fs::exists(locked / "settings.db"));
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
