#pragma once
#include <filesystem>
#include <string>

namespace engine {

/// Holds a save file for one game at a time: an exclusive lock on "<save>.lock" next to it, which the
/// system drops when the process ends, however it ends. The lock file carries the holder's process id so a
/// second game can say which one has the save.
class SaveLock {
public:
    /// Takes the lock; on failure the lock is not held and `why` says why (the other process where known).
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
    explicit SaveLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace engine
