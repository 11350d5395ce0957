#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/pending_writes.h"
#include "platform/engine/save_lock.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/wal_checkpointer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The save file cannot be used at all (folder cannot be made, permission denied, path is a folder, ...).
/// The message names the path and the reason, ready to show to the person who started the game.
class StoreOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The settings store on disk: one SQLite file, read once at open, every write committed before
/// setInt returns. One game at a time holds a save; single-threaded use only (the log is folded back into
/// the file on a thread of the store's own).
class SqliteStore : public SettingsStore {
public:
    /// Opens (or creates, folders included) the save file and proves it can be written; a symlink is
    /// followed, and the file itself is locked. A file that is not a readable database is moved aside to
    /// "<file>.corrupt-<UTC time>" (plus "-N" if taken) and replaced by an empty store; a log whose first
    /// frame is damaged, so that SQLite uses none of it, goes to "<file>-wal.corrupt-<UTC time>"; in a
    /// readable file, each row that cannot be used is skipped. Each of those is logged and kept in notices().
    /// Throws StoreOpenError when the path cannot be used, cannot be written, or another game holds it.
    [[nodiscard]] static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file);

    /// Tries the pending writes a last time (what still fails is logged), then closes the save.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    /// The stored value, or 0 when the key was never written.
    [[nodiscard]] int32_t getInt(std::string_view key) const override;
    /// Writes the value and commits it to disk. A failed disk write is logged, the value kept in memory and
    /// among the pending writes, and false returned; a write that lands retries the pending ones.
    bool setInt(std::string_view key, int32_t value) override;
    /// Whether the key was ever written.
    [[nodiscard]] bool hasKey(std::string_view key) const override;
    /// Every key with its value, in key order.
    [[nodiscard]] std::vector<std::pair<std::string, int32_t>> all() const override;
    /// How many keys wait for a write that failed.
    [[nodiscard]] size_t pendingWrites() const override { return pending_.size(); }
    /// Tries the pending writes again; logs that progress is saved again once none is left.
    size_t retryPending() override;
    /// The keys whose writes wait, in key order.
    [[nodiscard]] std::vector<std::string> pendingKeys() const override { return pending_.keys(); }
    /// The save file this store writes to (where a symlink led).
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    /// What opening found wrong and did about it (file moved aside, rows skipped), one line each, for the
    /// front-end to tell the player: the log has nobody listening yet when the store opens.
    [[nodiscard]] const std::vector<std::string>& notices() const { return notices_; }

private:
    struct CloseDb {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStmt {
        void operator()(sqlite3_stmt* stmt) const;
    };

    SqliteStore(std::filesystem::path file, SaveLock&& lock, bool logLooksDamaged);
    bool writeRow(std::string_view key, int32_t value, std::string& why);
    void load();
    void readRows();
    void rebuildTable();
    void proveWritable();
    void exec(const char* sql);
    static int onCommit(void* self, sqlite3* db, const char* name, int pages);
    static int retryBusy(void* unused, int tries);

    std::filesystem::path file_;
    SaveLock lock_;
    // Declared before the statement so the statement is finalized first.
    std::unique_ptr<sqlite3, CloseDb> db_;
    std::unique_ptr<sqlite3_stmt, FinalizeStmt> upsert_;
    // Declared last so its thread stops first.
    std::unique_ptr<WalCheckpointer> checkpointer_;
    // Reads never touch the disk: the whole store is small and loaded once.
    std::map<std::string, int32_t, std::less<>> values_;
    std::vector<std::string> notices_;
    PendingWrites pending_;
    bool logLooksDamaged_ = false;  // the log's first frame looked damaged before SQLite opened the file
};

}  // namespace engine
