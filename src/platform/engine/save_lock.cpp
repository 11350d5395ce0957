#include "platform/engine/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {
namespace {

// The pid the holder wrote, or "" when there is none to read.
std::string holderOf(int fd) {
    char buf[32] = {};
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return "";
    std::string text(buf, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return "";
    return text;
}

}  // namespace

SaveLock SaveLock::take(const std::filesystem::path& save, std::string& why) {
    const std::string lockFile = save.string() + ".lock";
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    const int error = errno;
    // A lock file left by another user (a run under sudo) still locks when opened for reading.
    if (fd < 0 && error == EACCES) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        why = "cannot create its lock file " + lockFile + ": " + std::strerror(error);
        return {};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        const std::string pid = lockError == EWOULDBLOCK ? holderOf(fd) : "";
        ::close(fd);
        if (lockError != EWOULDBLOCK) {
            why = "cannot lock " + lockFile + ": " + std::strerror(lockError);
            return {};
        }
        why = "another copy of the game is using it" + (pid.empty() ? "" : " (process " + pid + ")") +
              "; close that one first, or give this one its own save file with --store";
        return {};
    }
    // Best effort: only the message of a second game depends on it.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
    return SaveLock(fd);
}

SaveLock::~SaveLock() {
    // The lock file stays: removing it would let a third game lock a new file while a second waits on the
    // old.
    if (fd_ >= 0) ::close(fd_);
}

SaveLock::SaveLock(SaveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace engine
