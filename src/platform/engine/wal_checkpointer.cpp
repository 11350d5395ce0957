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

// The log is folded in from this many pages (about 4 MiB).
constexpr int kCheckpointPages = 1000;
// Past this (16 MiB) the writer folds it in itself: the writing never paused for the checkpointer.
constexpr int kWalLimitPages = 4000;
// The writing pauses once no commit came for this long: the game writes a few keys at a time, a frame is
// 16 ms, and a pass over the frames of one burst takes about one to five (two disk syncs).
constexpr auto kPause = std::chrono::milliseconds(1);

#if defined(__EMSCRIPTEN__)
// The page copies the save file and its log to the browser's storage after each write: folding every commit
// in (in memory, no disk sync) keeps the log at a frame or two instead of up to 4 MiB copied each time.
constexpr bool kFoldEachCommit = true;
#else
constexpr bool kFoldEachCommit = false;
#endif

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

sqlite3* openConnection(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    // These connections must never fold the log in on close behind the writer's back, nor take part in
    // automatic checkpoints (the writer has those off).
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_autocheckpoint(db, 0);
    // NORMAL: the one commit made here (the one that starts the log over) adds no sync beyond the log
    // header's, which SQLite always syncs; checkpoints sync the log and the file as at any level above OFF.
    // A connection knows the file is in WAL mode only after its first read; until then it checkpoints
    // nothing.
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL; SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

}  // namespace

WalCheckpointer::WalCheckpointer(const std::filesystem::path& file) {
#if defined(__EMSCRIPTEN__)
    // A page served by a plain file server gets no threads: the checkpointer does not run, and the writer
    // folds the log in itself at every commit (kFoldEachCommit).
    (void)file;
    return;
#endif
    db_ = openConnection(file);
    pin_ = openConnection(file);
    // The writer has just committed, so the log holds frames not yet folded in and the read is pinned on
    // them.
    if (db_ == nullptr || pin_ == nullptr || !pin()) {
        sqlite3_close_v2(pin_);
        sqlite3_close_v2(db_);
        pin_ = db_ = nullptr;
        return;
    }
    thread_ = std::thread([this] { loop(); });
}

WalCheckpointer::~WalCheckpointer() {
    signals_.fetch_or(kStop);
    signals_.notify_one();
    if (thread_.joinable()) thread_.join();
    unpin();
    sqlite3_close_v2(pin_);
    sqlite3_close_v2(db_);
}

// The writer shares no lock with a thread that may be off the CPU holding it, and waits only at the limit.
bool WalCheckpointer::committed(int pages) {
    lastCommit_.store(nowNanos(), std::memory_order_relaxed);
    commits_.fetch_add(1, std::memory_order_release);
    if (!running()) return kFoldEachCommit || pages >= kCheckpointPages;
    if (pages < kWalLimitPages) {
        // A log this small again has been started over: the writer's own folding is done.
        if (asideWanted_.load(std::memory_order_relaxed))
            asideWanted_.store(false, std::memory_order_release);
        if (pages >= kCheckpointPages && (signals_.load(std::memory_order_relaxed) & kWake) == 0) {
            signals_.fetch_or(kWake);
            signals_.notify_one();
        }
        return false;
    }
    if (!asideWanted_.load(std::memory_order_relaxed)) {
        asideWanted_.store(true, std::memory_order_release);
        signals_.fetch_or(kWake);
        signals_.notify_one();
    }
    // The checkpointer lets go of its read once a pass in progress is done (a slow disk: long); writing on
    // meanwhile would grow the log without bound, so the writer stalls here, two seconds at most.
    for (int waited = 0; waited < 20'000 && !aside_.load(std::memory_order_acquire); ++waited)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return aside_.load(std::memory_order_acquire);
}

bool WalCheckpointer::writerPaused() const {
    return nowNanos() - lastCommit_.load(std::memory_order_relaxed) >=
           std::chrono::duration_cast<std::chrono::nanoseconds>(kPause).count();
}

// While the read is open no commit starts the log over (SQLite does that only with no reader in the log),
// and checkpoints fold in the frames up to where it started. It is started again before each pass.
bool WalCheckpointer::pin() {
    pinned_ = sqlite3_exec(pin_, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) ==
              SQLITE_OK;
    if (!pinned_) sqlite3_exec(pin_, "ROLLBACK", nullptr, nullptr, nullptr);
    return pinned_;
}

void WalCheckpointer::unpin() {
    if (pinned_) sqlite3_exec(pin_, "COMMIT", nullptr, nullptr, nullptr);
    pinned_ = false;
}

// On this thread. The writer asks for it once the log has reached its limit; the read is let go, so the
// writer's own checkpoint folds in everything and its next commit starts the log over.
bool WalCheckpointer::standingAside() {
    if (asideWanted_.load(std::memory_order_acquire)) {
        if (!aside_.load(std::memory_order_relaxed)) {
            unpin();
            foldedLog_ = -1;
            aside_.store(true, std::memory_order_release);
        }
        return true;
    }
    aside_.store(false, std::memory_order_relaxed);  // pinned again by the next pass
    return false;
}

// Starting the log over is a commit whose log header SQLite syncs before anything else is written (else a
// power cut could replay old frames over newer pages). The commit writes the file's user version back
// unchanged, with the write lock taken before the read is let go, so no commit of the writer's can come
// between. Fails at once, without waiting, when the writer holds the write lock.
bool WalCheckpointer::startLogOver() {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    unpin();
    sqlite3_stmt* read = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    const std::string write = "PRAGMA user_version = " + std::to_string(version) + "; COMMIT";
    const bool done = sqlite3_exec(db_, write.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!done) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    pin();
    return done;
}

void WalCheckpointer::loop() {
#if defined(__linux__)
    // Woken beside the frame thread on its core, a thread of the normal policy takes the core from it at
    // once, for the millisecond a pass costs. A batch thread waits for the scheduler's next turn, yet still
    // gets a fair share of a busy machine (an idle-priority one starved there and let the log grow to
    // 80 MiB and more).
    sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
#endif
    while (true) {
        signals_.wait(0);
        if ((signals_.exchange(0) & kStop) != 0) return;
        // The first pass does the bulk while the game writes on; further passes come only in a pause, until
        // one folds in the whole log, which is then started over in a pause, before the game writes again.
        // A failed pass (an I/O error) is tried again at the next wake.
        bool first = true;
        while (!standingAside()) {
            if (foldedLog_ >= 0 && commits_.load(std::memory_order_acquire) == commitsAtPin_) {
                // No commit of the writer's since a pass folded in every frame: the read must stay (the
                // writer's next commit would start the log over), and only a commit of ours may start it
                // over now.
                if (foldedLog_ < kCheckpointPages) break;  // a log already started over since the wake
                if (writerPaused() && startLogOver()) {
                    foldedLog_ = -1;
                    break;
                }
            } else if (first || writerPaused()) {
                // The log has frames no pass has folded in yet (the writer's since the read started, or our
                // own commit), and only this thread folds: no commit can start it over while the read moves.
                foldedLog_ = -1;
                commitsAtPin_ = commits_.load(std::memory_order_acquire);
                unpin();
                pin();
                int logged = 0, folded = 0;
                if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &folded) !=
                    SQLITE_OK)
                    break;
                first = false;
                if (folded >= logged) {
                    foldedLog_ = logged;
                    continue;  // start it over at once if the writer still pauses
                }
            }
            std::this_thread::sleep_for(kPause);
            if ((signals_.load() & kStop) != 0) return;
        }
    }
}

}  // namespace engine
