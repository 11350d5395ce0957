#include "platform/engine/wal_checkpointer.h"

#include <sqlite3.h>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include <chrono>
#include <string>

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough that a pass of a few pages fits; a game frame is 16 ms.
constexpr auto kPause = std::chrono::milliseconds(3);

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

WalCheckpointer::WalCheckpointer(const std::filesystem::path& file) {
#if defined(__EMSCRIPTEN__)
    // A page served by a plain file server gets no threads: the checkpointer does not run, and the writer
    // folds the log in itself once it has grown (the store's rule for a checkpointer that could not start).
    (void)file;
    return;
#endif
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    // This connection must never fold the log in on close behind the writer's back, nor take part in the
    // writer's automatic checkpoints (the writer has those off).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_autocheckpoint(db_, 0);
    // Its own commit (the one that starts the log over) then adds no sync beyond the log header's, which
    // SQLite always syncs. Its checkpoints sync the log and the file as at any level above OFF.
    // A connection knows the file is in WAL mode only after its first read; until then it checkpoints
    // nothing.
    if (sqlite3_exec(db_, "PRAGMA synchronous=NORMAL; SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    thread_ = std::thread([this] { loop(); });
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    sqlite3_close_v2(db_);
}

void WalCheckpointer::committed(int pages, int threshold) {
    lastCommit_.store(nowNanos(), std::memory_order_relaxed);
    if (pages < threshold) return;
    {
        std::lock_guard lock(mutex_);
        if (requested_) return;
        requested_ = true;
    }
    wake_.notify_one();
}

bool WalCheckpointer::writerPaused() const {
    return nowNanos() - lastCommit_.load(std::memory_order_relaxed) >=
           std::chrono::duration_cast<std::chrono::nanoseconds>(kPause).count();
}

// Starting the log over is a commit whose log header SQLite syncs before anything else is written (else a
// power cut could replay old frames over newer pages). Whichever connection commits first after a complete
// checkpoint does it: this one, so that sync is never the game's. The commit writes the file's user version
// back unchanged. Fails at once, without waiting, when the writer holds the write lock.
bool WalCheckpointer::startLogOver() {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* read = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    const std::string write = "PRAGMA user_version = " + std::to_string(version) + "; COMMIT";
    if (sqlite3_exec(db_, write.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void WalCheckpointer::loop() {
#if defined(__linux__)
    // Only spare CPU time: woken beside the frame thread on its core, a thread of normal priority takes the
    // core from it for the millisecond a pass costs.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
#endif
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return requested_ || stop_; });
        if (stop_) return;
        requested_ = false;
        lock.unlock();
        // The first pass does the bulk while the game writes on; further passes come only in a pause, until
        // one folds in the whole log, which is then started over at once, before the game writes again. A
        // failed pass (an I/O error) is tried again at the next request.
        bool first = true;
        while (true) {
            int logged = 0, folded = 0;
            if (first || writerPaused()) {
                if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &folded) !=
                    SQLITE_OK)
                    break;
                if (folded >= logged) {
                    if (writerPaused()) startLogOver();
                    break;
                }
                first = false;
            }
            lock.lock();
            const bool stop = wake_.wait_for(lock, kPause, [this] { return stop_; });
            lock.unlock();
            if (stop) return;
        }
        lock.lock();
    }
}

}  // namespace engine
