#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace engine {

/// Holds a save file for one game at a time: an exclusive lock on the save file itself, so every name of the
/// file (a symlink, a hard link, another spelling of the path) finds it; the system drops it when the process
/// ends, however it ends. SQLite's own locks are of another kind (POSIX record locks) and do not meet it.
class SaveLock {
public:
    /// Takes the lock, creating the save file (empty) when there is none; on failure the lock is not held,
    /// nothing was written, and `why` says why (the other process where the system tells).
    [[nodiscard]] static SaveLock take(const std::filesystem::path& save, std::string& why);

    SaveLock() = default;
    ~SaveLock();
    SaveLock(SaveLock&& other) noexcept;
    SaveLock& operator=(SaveLock&& other) noexcept;
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    /// Whether this process holds the save.
    [[nodiscard]] bool held() const { return fd_ >= 0; }

private:
    SaveLock(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}
    void release();

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace engine
