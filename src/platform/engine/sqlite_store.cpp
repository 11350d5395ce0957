#include "platform/engine/sqlite_store.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>

#include "platform/engine/debug.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";

// The file holds something, but not a store we can trust; open() moves it aside.
struct Unreadable {
    std::string reason;
};

// The save's log held frames and SQLite used none of them (their checksums failed): open() keeps the log
// aside and opens the file without it, rather than let the next write start the log over on top of it.
struct DroppedLog {};

[[noreturn]] void failOpen(const fs::path& file, const std::string& reason) {
    throw StoreOpenError("cannot use settings store " + file.string() + ": " + reason);
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
    if (sys != 0) text += std::string(" (") + std::strerror(sys) + ")";
    return text;
}

std::string companionTrouble(const fs::path& file);

// Only damage to the file itself makes it unreadable. Anything else (locked by another process, I/O error,
// permissions) says nothing about the saved progress, so it must never get the file moved aside.
void check(const fs::path& file, sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw Unreadable{describe(db, rc)};
    failOpen(file, describe(db, rc) + companionTrouble(file));
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

Stmt prepare(const fs::path& file, sqlite3* db, const char* sql, unsigned flags = 0) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    Stmt stmt(raw);
    check(file, db, rc);
    return stmt;
}

std::string columnText(sqlite3_stmt* s, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return text == nullptr ? std::string()
                           : std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, col)));
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string utcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool taken(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path moveAside(const fs::path& file) {
    const std::string base = file.string() + ".corrupt-" + utcStamp();
    fs::path aside = base;
    for (int n = 1; taken(aside) || taken(aside.string() + "-wal"); ++n)
        aside = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) failOpen(file, "the file cannot be read and could not be moved aside: " + ec.message());
    // A journal left behind would be replayed into the new, empty store; it belongs to the moved file.
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path journal = file.string() + suffix;
        if (!taken(journal)) continue;
        if (fs::is_regular_file(journal, ec) && fs::file_size(journal, ec) == 0) {
            fs::remove(journal, ec);  // SQLite makes an empty one just by reading; nothing to keep
            continue;
        }
        fs::rename(journal, aside.string() + suffix, ec);
        if (ec)
            failOpen(file, "could not move aside the old journal " + journal.string() + ": " + ec.message());
    }
    fs::remove(file.string() + "-shm", ec);
    return aside;
}

// Keeps a log SQLite would not use as "<file>-wal.corrupt-<UTC time>", beside the save it belonged to.
fs::path moveLogAside(const fs::path& file) {
    const fs::path log = file.string() + "-wal";
    const std::string base = log.string() + ".corrupt-" + utcStamp();
    fs::path aside = base;
    for (int n = 1; taken(aside); ++n) aside = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(log, aside, ec);
    if (ec)
        failOpen(file,
                 "its log " + log.string() + " cannot be read and could not be moved aside: " + ec.message());
    fs::remove(file.string() + "-shm", ec);
    return aside;
}

uint32_t bigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// SQLite's log checksum (two running sums over 32-bit words, in the byte order the log's magic number
// names), continued from `sums` over `size` bytes.
void logChecksum(bool bigEndianWords, const unsigned char* data, size_t size, uint32_t sums[2]) {
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const unsigned char* p = data + i;
        const uint32_t a = bigEndianWords ? bigEndian(p)
                                          : uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                                uint32_t{p[3]} << 24;
        const uint32_t b = bigEndianWords ? bigEndian(p + 4)
                                          : uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 |
                                                uint32_t{p[7]} << 24;
        sums[0] += a + sums[1];
        sums[1] += b + sums[0];
    }
}

// Whether the save's log holds a whole first frame that SQLite will not replay because the log's header or
// that frame is damaged (a checksum or the header's magic number fails), looked at before SQLite opens it.
// A short log (a kill in its first write), frames left from the log's previous round (their first salt one
// behind the header's, after a kill while the log was started over) and a whole, sound first frame of a
// transaction the kill cut short are all what a crash leaves, and hold nothing SQLite owes.
bool logLooksDamaged(const fs::path& file) {
    const std::string log = file.string() + "-wal";
    std::error_code ec;
    const uintmax_t size = fs::file_size(log, ec);
    constexpr size_t kHeader = 32, kFrameHeader = 24;
    if (ec || size < kHeader + kFrameHeader + 512) return false;
    std::ifstream in(log, std::ios::binary);
    std::vector<unsigned char> bytes(kHeader + kFrameHeader);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
    const unsigned char* head = bytes.data();
    const uint32_t magic = bigEndian(head);
    const uint32_t pageSize = bigEndian(head + 8);
    const bool sane = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    if ((magic & 0xfffffffe) != 0x377f0682 || !sane) return true;
    if (size < kHeader + kFrameHeader + pageSize) return false;
    const unsigned char* frame = head + kHeader;
    if (bigEndian(frame + 8) + 1 == bigEndian(head + 16)) return false;  // the previous round's
    const bool bigWords = (magic & 1) != 0;
    uint32_t sums[2] = {0, 0};
    logChecksum(bigWords, head, 24, sums);
    if (sums[0] != bigEndian(head + 24) || sums[1] != bigEndian(head + 28)) return true;
    if (std::memcmp(frame + 8, head + 16, 8) != 0) return true;  // salts of no round of this log
    bytes.resize(kHeader + kFrameHeader + pageSize);
    if (!in.read(reinterpret_cast<char*>(bytes.data() + kHeader + kFrameHeader), pageSize)) return false;
    frame = bytes.data() + kHeader;
    logChecksum(bigWords, frame, 8, sums);
    logChecksum(bigWords, frame + kFrameHeader, pageSize, sums);
    return sums[0] != bigEndian(frame + 16) || sums[1] != bigEndian(frame + 20);
}

// Where a path that is a symlink leads: the file itself is what gets locked, moved aside and written.
fs::path followLinks(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec))) return file;
    const fs::path target = fs::weakly_canonical(file, ec);
    return ec ? file : target;
}

// Shown in a skip line: what the row holds, short and printable.
std::string shown(sqlite3_stmt* s, int col) {
    const int type = sqlite3_column_type(s, col);
    if (type == SQLITE_NULL) return "NULL";
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return columnText(s, col);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(s, col));
    const size_t size = static_cast<size_t>(sqlite3_column_bytes(s, col));
    constexpr size_t kMax = 40;
    std::string out;
    if (type == SQLITE_BLOB) {
        static const char* hex = "0123456789abcdef";
        out = "x'";
        for (size_t i = 0; i < size && i < kMax / 2; ++i) {
            out += hex[bytes[i] >> 4];
            out += hex[bytes[i] & 15];
        }
        return out + (size > kMax / 2 ? "...'" : "'");
    }
    out = "'";
    for (size_t i = 0; i < size && i < kMax; ++i) out += bytes[i] < 32 ? '?' : static_cast<char>(bytes[i]);
    return out + (size > kMax ? "...'" : "'");
}

// Why a write may fail although the file itself is fine: its folder, its log or shared-memory file.
std::string companionTrouble(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : ".";
    if (access(dir.c_str(), W_OK) != 0)
        return "; the folder " + dir.string() + " cannot be written (" + std::strerror(errno) +
               ") and the save keeps its log beside it: give a save file in another folder with --store";
    std::string found;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string companion = file.string() + suffix;
        std::error_code ec;
        if (fs::is_directory(companion, ec))
            found += "; " + companion + " is a folder";
        else if (taken(companion) && access(companion.c_str(), R_OK | W_OK) != 0)
            found += "; " + companion + " cannot be written by this user";
    }
    if (found.empty()) return "";
    return found + " (remove it while no game runs)";
}

void prepareFolder(const fs::path& file) {
    if (file.empty() || !file.has_filename()) failOpen(file, "no file name given");
    std::error_code ec;
    const fs::path dir = file.parent_path();
    if (!dir.empty()) {
        if (taken(dir) && !fs::is_directory(dir, ec)) failOpen(file, dir.string() + " is not a folder");
        fs::create_directories(dir, ec);
        if (ec) failOpen(file, "cannot create folder " + dir.string() + ": " + ec.message());
    }
    if (fs::is_directory(file, ec)) failOpen(file, "it is a folder");
}

}  // namespace

void SqliteStore::CloseDb::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}
void SqliteStore::FinalizeStmt::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& given) {
#ifdef SIGXFSZ
    // Past a file-size limit the system would end the game at a write without a word; ignored, the write
    // fails with EFBIG and is kept for a retry like any other write that could not be made.
    signal(SIGXFSZ, SIG_IGN);
#endif
    prepareFolder(given);
    const fs::path file = followLinks(given);
    // Before anything reads the file: a second game must not even replay the log under the first one.
    std::string why;
    SaveLock lock = SaveLock::take(file, why);
    if (!lock.held()) failOpen(file, why);
    bool logDamaged = logLooksDamaged(file);
    bool movedFile = false;
    std::vector<std::string> told;  // what this open did before the store that stays, in order
    for (;;) {
        try {
            auto store = std::unique_ptr<SqliteStore>(new SqliteStore(file, std::move(lock), logDamaged));
            store->notices_.insert(store->notices_.begin(), told.begin(), told.end());
            return store;
        } catch (const DroppedLog&) {
            const fs::path aside = moveLogAside(file);
            told.push_back("The latest progress in your saved game could not be read: its log " +
                           file.string() + "-wal is damaged. The log was kept aside as " + aside.string() +
                           " and the game goes on from " + file.string() +
                           " as it was before that progress.");
            Debug::logError(told.back());
            logDamaged = false;
        } catch (const Unreadable& bad) {
            if (movedFile) failOpen(file, "a new store could not be created: " + bad.reason);
            // The failed attempt has closed its connection by now, so the file can be moved.
            const fs::path aside = moveAside(file);
            movedFile = true;
            // The lock went with the old file: the new one is locked before SQLite makes it.
            SaveLock fresh = SaveLock::take(file, why);
            if (!fresh.held()) failOpen(file, why);
            lock = std::move(fresh);
            told.push_back("Your saved game " + file.string() + " could not be read (" + bad.reason +
                           "). It was kept aside as " + aside.string() + " and a new game was started.");
            Debug::logError(told.back());
            logDamaged = false;
        }
    }
}

// Takes the lock over only once the file has proved usable: a throw leaves it with open(), which retries.
SqliteStore::SqliteStore(fs::path file, SaveLock&& lock, bool logLooksDamaged)
    : file_(std::move(file)), logLooksDamaged_(logLooksDamaged) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file_.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) failOpen(file_, describe(raw, rc) + companionTrouble(file_));
    sqlite3_extended_result_codes(raw, 1);
    // Without write access SQLite quietly opens read-only and every later write would fail.
    if (sqlite3_db_readonly(raw, "main") == 1) failOpen(file_, "the file is read-only");
    sqlite3_busy_handler(raw, &SqliteStore::retryBusy, nullptr);
    // Closing a connection folds the WAL into the main file. Until the file has proved readable, closing
    // must leave both untouched, so what gets moved aside is exactly what was found.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    load();
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    // WAL with synchronous=NORMAL: a commit is in the WAL file (the OS has it) before setInt returns, so it
    // survives our process being killed at any point. Only a power cut or OS crash can lose the last few
    // commits (never corrupting the file); that is not worth an fsync on every write from the frame loop.
    // Switching to the log writes the file, and needs its folder for a journal: the first write of the open.
    if (const int rc = sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        failOpen(file_, "it cannot be written: " + describe(raw, rc) + companionTrouble(file_));
    exec("PRAGMA synchronous=NORMAL");
    proveWritable();

    upsert_.reset(prepare(file_, raw,
                          "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                          SQLITE_PREPARE_PERSISTENT)
                      .release());
    // The commit hook replaces SQLite's automatic checkpoint, which would fold the log in on the frame
    // thread every thousand pages (a stall of milliseconds); the checkpointer does it beside the game.
    checkpointer_ = std::make_unique<WalCheckpointer>(file_);
    sqlite3_wal_hook(raw, &SqliteStore::onCommit, this);

    lock_ = std::move(lock);
    // Logged only once the whole file has proved readable, so a file moved aside gives exactly one line.
    for (const auto& line : notices_) Debug::logError(line);
}

SqliteStore::~SqliteStore() {
    // The last chance for the writes that failed: the game is closing.
    if (retryPending() > 0) {
        std::string keys;
        for (const auto& key : pending_.keys()) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
        Debug::logError("Progress was not saved: " + std::to_string(pending_.size()) +
                        (pending_.size() == 1 ? " change" : " changes") + " (" + keys +
                        ") could not be written to " + file_.string() + " before the game closed.");
    }
    checkpointer_.reset();
    upsert_.reset();
    // A clean exit leaves no log behind: a backup copied over the file later must not get an old log
    // replayed on top of it. Closing the last connection removes the emptied log file.
    sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    db_.reset();
}

int SqliteStore::onCommit(void* self, sqlite3* db, const char* name, int pages) {
    auto* store = static_cast<SqliteStore*>(self);
    // Only if the writing never pauses for the checkpointer (or it could not start): a stall now beats a log
    // without bound. The game's writes come a few a frame and never get here. Busy (another program's
    // checkpoint): tried again at the next commit.
    if (store->checkpointer_->committed(pages))
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

// Only our own checkpointer takes the write lock, for one small commit in a pause of the writing; a wait in
// steps of SQLite's default (a millisecond and up) would outlast it many times. Two seconds in all is the
// last resort against a lock left by a program outside the game.
int SqliteStore::retryBusy(void*, int tries) {
    constexpr int kQuickTries = 100;  // 20 us each
    if (tries < kQuickTries) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tries < kQuickTries + 2000 ? 1 : 0;
}

void SqliteStore::exec(const char* sql) {
    Stmt s = prepare(file_, db_.get(), sql);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    check(file_, db_.get(), rc);
}

// A log or shared-memory file that cannot be written (left by a run as another user, or a folder in its
// place) lets the open succeed and fails every write after it, so one committed write proves the save.
void SqliteStore::proveWritable() {
    sqlite3* db = db_.get();
    const char* mode = nullptr;
    {
        Stmt s = prepare(file_, db, "PRAGMA journal_mode");
        if (sqlite3_step(s.get()) == SQLITE_ROW)
            mode = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        const std::string journal = mode != nullptr ? lower(mode) : "";
        if (journal != "wal")
            failOpen(file_, "it cannot keep a write-ahead log (journal mode \"" + journal + "\")" +
                                companionTrouble(file_));
    }
    const int rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        failOpen(file_, "it cannot be written: " + describe(db, rc) + companionTrouble(file_));
}

// Checks the file is a database of ours, then reads it whole. What makes the file unreadable (moved aside):
// damage, or another program's database without our table. In a readable store each row that cannot be
// used costs only itself: it is skipped with an error line naming its key, and stays in the file. A
// settings table with other columns is kept under another name, its usable rows carried into a new one.
void SqliteStore::load() {
    sqlite3* db = db_.get();
    {
        Stmt s = prepare(file_, db, "PRAGMA quick_check");
        int rc = sqlite3_step(s.get());
        check(file_, db, rc);
        if (rc == SQLITE_ROW && columnText(s.get(), 0) != "ok")
            throw Unreadable{"damaged: " + columnText(s.get(), 0)};
    }
    // The first read has taken in the log, or dropped it; nothing is written before this is known. SQLite
    // says how many frames it holds when asked to fold them in (which the checkpointer would do next anyway):
    // none, of a log whose first frame looked damaged, is a log dropped. (The log's index in "-shm" cannot be
    // read instead: the browser build's file system does not write a mapped file back.)
    if (logLooksDamaged_) {
        int logFrames = -1, folded = -1;
        const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded);
        if (rc == SQLITE_OK && logFrames == 0) throw DroppedLog{};
    }
    {
        Stmt s = prepare(file_, db, "SELECT type FROM sqlite_schema WHERE name = 'settings' COLLATE NOCASE");
        int rc = sqlite3_step(s.get());
        check(file_, db, rc);
        if (rc == SQLITE_DONE) {
            Stmt count = prepare(file_, db, "SELECT count(*) FROM sqlite_schema");
            check(file_, db, sqlite3_step(count.get()));
            if (sqlite3_column_int64(count.get(), 0) != 0)
                throw Unreadable{"it holds another database, without a settings table"};
            exec(kCreateTable);
            return;
        }
        if (lower(columnText(s.get(), 0)) != "table") throw Unreadable{"\"settings\" is not a table"};
    }
    struct Column {
        std::string name, type;
        int pk;
        bool operator==(const Column&) const = default;
    };
    const std::vector<Column> expected{{"key", "text", 1}, {"value", "integer", 0}};
    std::vector<Column> found;
    {
        Stmt s = prepare(file_, db, "PRAGMA table_info(settings)");
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            found.push_back({lower(columnText(s.get(), 1)), lower(columnText(s.get(), 2)),
                             sqlite3_column_int(s.get(), 5)});
        check(file_, db, rc);
    }
    auto has = [&](const char* name) {
        return std::any_of(found.begin(), found.end(), [&](const Column& c) { return c.name == name; });
    };
    if (has("key") && has("value")) readRows();
    if (found != expected) rebuildTable();
}

void SqliteStore::readRows() {
    sqlite3* db = db_.get();
    Stmt s = prepare(file_, db, "SELECT key, value FROM settings");
    std::vector<std::string> skipped;  // each row that cannot be used, and why
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(s.get(), 0) != SQLITE_TEXT) {
            skipped.push_back("a row whose key " + shown(s.get(), 0) + " is not text");
            continue;
        }
        std::string key = columnText(s.get(), 0);
        const std::string named = "\"" + key + "\" (";
        if (sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER) {
            skipped.push_back(named + "its value " + shown(s.get(), 1) + " is not an integer)");
            continue;
        }
        const sqlite3_int64 value = sqlite3_column_int64(s.get(), 1);
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            skipped.push_back(named + "its value " + std::to_string(value) + " is outside the 32-bit range)");
            continue;
        }
        if (!values_.emplace(std::move(key), static_cast<int32_t>(value)).second)
            skipped.push_back(named + "it appears more than once; the first value was kept)");
    }
    check(file_, db, rc);
    if (skipped.empty()) return;
    // One line for the player, naming the rows; a file of thousands of odd rows names the first few.
    constexpr size_t kNamed = 10;
    std::string list;
    for (size_t i = 0; i < skipped.size() && i < kNamed; ++i) list += (i == 0 ? "" : "; ") + skipped[i];
    if (skipped.size() > kNamed) list += "; and " + std::to_string(skipped.size() - kNamed) + " more";
    notices_.push_back("Some saved values in " + file_.string() + " could not be read and were skipped: " +
                       list + ". Everything else in your saved game was kept.");
}

// Our upsert needs the key to be the primary key; any other layout (a column declared INT, an extra
// column, no key at all) gets a table of ours, and the old one stays in the file for whoever made it.
void SqliteStore::rebuildTable() {
    std::string old = "settings_old_" + utcStamp();
    for (int n = 1;; ++n) {
        Stmt s = prepare(file_, db_.get(), "SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
        sqlite3_bind_text(s.get(), 1, old.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s.get()) != SQLITE_ROW) break;
        old = "settings_old_" + utcStamp() + "_" + std::to_string(n);
    }
    exec("BEGIN IMMEDIATE");
    try {
        exec(("ALTER TABLE settings RENAME TO \"" + old + "\"").c_str());
        exec(kCreateTable);
        Stmt insert = prepare(file_, db_.get(), "INSERT INTO settings(key, value) VALUES(?1, ?2)");
        for (const auto& [key, value] : values_) {
            sqlite3_bind_text64(insert.get(), 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_int(insert.get(), 2, value);
            check(file_, db_.get(), sqlite3_step(insert.get()));
            sqlite3_reset(insert.get());
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    notices_.push_back(
        "Settings store: the settings table of " + file_.string() +
        " did not have the columns key (text, primary key) and value (integer); kept it as \"" + old +
        "\" and carried its " + std::to_string(values_.size()) + " usable values over");
}

int32_t SqliteStore::getInt(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

bool SqliteStore::setInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;

    std::string why;
    if (!writeRow(key, value, why)) {
        pending_.keep(key, value);
        Debug::logError("Progress is not being saved: \"" + std::string(key) + "\" could not be written to " +
                        file_.string() + " (" + why +
                        "). The change is kept and written as soon as the save " + "takes writes again.");
        return false;
    }
    // The save takes writes again: what failed before goes now, this key's older value excepted.
    pending_.landed(key);
    retryPending();
    return true;
}

size_t SqliteStore::retryPending() {
    if (pending_.empty()) return 0;
    const size_t kept = pending_.size();
    std::string why;
    if (pending_.retry([&](std::string_view k, int32_t v) { return writeRow(k, v, why); }) > 0)
        return pending_.size();
    Debug::log("Progress is saved again: " +
               (kept == 1 ? std::string("the change") : "the " + std::to_string(kept) + " changes") +
               " kept while the save could not be written reached " + file_.string() + ".");
    return 0;
}

bool SqliteStore::writeRow(std::string_view key, int32_t value, std::string& why) {
    // SQLite keeps writing to a save file that was deleted or renamed under it, and that write would be lost
    // without a word; one stat per write is cheap next to the commit.
    int moved = 0;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0) {
        why = "the file was removed or moved while the game ran";
        return false;
    }
    sqlite3_stmt* s = upsert_.get();
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    sqlite3_bind_text64(s, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(s, 2, value);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) why = describe(db_.get(), rc);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);  // the key was bound without a copy
    return rc == SQLITE_DONE;
}

bool SqliteStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::vector<std::pair<std::string, int32_t>> SqliteStore::all() const {
    return {values_.begin(), values_.end()};
}

}  // namespace engine
