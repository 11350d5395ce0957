#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>

struct sqlite3;

namespace engine {

/// Folds the save file's write-ahead log back into the file on a thread and connections of its own, so the
/// frame thread only ever appends its commit to the log and never syncs the disk. A passive checkpoint
/// never waits for the writer and never makes it wait. The log starts over from its beginning (which keeps
/// the file bounded) at the first commit after a checkpoint that folded in every frame, and SQLite syncs
/// the new log header in that commit: a read kept open on a connection of its own stops the writer's
/// commits from starting the log over, so this class does it, with a commit of its own, in a pause of the
/// writing (a frame or two without a new commit). It runs on spare CPU time only. The browser build has no
/// threads: there it never runs, and the writer folds the log in itself at every commit.
class WalCheckpointer {
public:
    /// Opens two more connections to `file` (already a WAL database) and starts the thread.
    explicit WalCheckpointer(const std::filesystem::path& file);
    /// Stops the thread after any checkpoint in progress.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    /// Called by the writer after each commit with the log's size in pages; asks for a checkpoint once the
    /// log has grown past about 4 MiB. Returns true when the writer must fold the log in itself now: the
    /// checkpointer is not running, or the writing has not paused for it until the log reached 16 MiB (it
    /// then stands aside until the writer's commits have started the log over). Waits only then, for the
    /// checkpointer to stand aside.
    [[nodiscard]] bool committed(int pages);
    /// Whether the thread runs (its connections opened).
    [[nodiscard]] bool running() const { return db_ != nullptr; }

private:
    void loop();
    [[nodiscard]] bool standingAside();
    bool pin();
    void unpin();
    bool startLogOver();
    [[nodiscard]] bool writerPaused() const;

    static constexpr uint32_t kWake = 1;
    static constexpr uint32_t kStop = 2;

    sqlite3* db_ = nullptr;   // checkpoints and starts the log over
    sqlite3* pin_ = nullptr;  // holds the read that keeps the writer from starting the log over
    bool pinned_ = false;
    int foldedLog_ = -1;                  // the log's size when the last pass folded in all of it, else -1
    uint64_t commitsAtPin_ = 0;           // the writer's commits when the read was last started
    std::atomic<int64_t> lastCommit_{0};  // steady-clock nanoseconds
    std::atomic<uint64_t> commits_{0};    // the writer's commits so far
    std::atomic<uint32_t> signals_{0};    // kWake | kStop
    std::atomic<bool> asideWanted_{false};
    std::atomic<bool> aside_{false};
    std::thread thread_;
};

}  // namespace engine
