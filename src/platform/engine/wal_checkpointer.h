#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace engine {

/// Folds the save file's write-ahead log back into the file on a thread and connection of its own, so the
/// frame thread only ever appends its commit to the log. A passive checkpoint never waits for the writer
/// and never makes it wait. The log starts over from its beginning (which keeps the file bounded) only at
/// a commit after a checkpoint that folded in every frame, so the last pass waits for a pause in the
/// writing: a checkpoint syncs the disk twice (milliseconds), and a frame or two of writes without a new
/// commit is all it needs. The browser build has no threads: there it never runs.
class WalCheckpointer {
public:
    /// Opens a second connection to `file` (already a WAL database) and starts the thread.
    explicit WalCheckpointer(const std::filesystem::path& file);
    /// Stops the thread after any checkpoint in progress.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    /// Called by the writer after each commit with the log's size in pages; asks for a checkpoint when
    /// the log has grown past `threshold` pages. Cheap enough for every commit.
    void committed(int pages, int threshold);
    /// Whether the thread runs (its connection opened).
    [[nodiscard]] bool running() const { return db_ != nullptr; }

private:
    void loop();
    bool startLogOver();
    [[nodiscard]] bool writerPaused() const;

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int64_t> lastCommit_{0};  // steady-clock nanoseconds
    bool requested_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace engine
