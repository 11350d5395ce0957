#include "platform/engine/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace engine {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// The saves this process holds, with the process that took each. A second open of a held save in this
// process is refused from here, without opening the file: closing any descriptor of a file drops every record
// lock the process has on it, SQLite's included. A child made by fork inherits the table, not the holding.
std::mutex heldMutex;
std::map<FileId, pid_t> heldFiles;

bool heldHere(const FileId& id) {
    std::lock_guard guard(heldMutex);
    auto it = heldFiles.find(id);
    return it != heldFiles.end() && it->second == getpid();
}

// The process holding a lock of this kind on the file, from the system's table of locks; "" when unknown.
std::string holderOf(const FileId& id) {
    std::ifstream locks("/proc/locks");
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(id.first), minor(id.first),
                  static_cast<unsigned long long>(id.second));
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        fields >> number >> kind >> mode >> access >> pid >> file;
        if (kind == "FLOCK" && access == "WRITE" && file == wanted) return pid;
    }
    return "";
}

std::string inUse(const std::string& pid) {
    return "another copy of the game is using it" + (pid.empty() ? "" : " (process " + pid + ")") +
           "; close that one first, or give this one its own save file with --store";
}

// Why the file could not be opened, in the player's terms where the folder is the trouble.
std::string cannotOpen(const std::filesystem::path& save, int error) {
    const std::filesystem::path dir = save.has_parent_path() ? save.parent_path() : ".";
    if ((error == EACCES || error == EROFS) && access(save.c_str(), F_OK) != 0)
        return "the folder " + dir.string() + " cannot be written (" + std::strerror(error) +
               "); give a save file in another folder with --store";
    return std::string("cannot open it: ") + std::strerror(error);
}

}  // namespace

SaveLock SaveLock::take(const std::filesystem::path& save, std::string& why) {
    struct stat before {};
    if (stat(save.c_str(), &before) == 0 && heldHere({before.st_dev, before.st_ino})) {
        why = inUse(std::to_string(getpid()));
        return {};
    }
    int fd = ::open(save.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int error = errno;
    // A read-only file still locks; opening the store then says it is read-only.
    if (fd < 0 && (error == EACCES || error == EROFS)) fd = ::open(save.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = cannotOpen(save, error);
        return {};
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::string("cannot look at it: ") + std::strerror(errno);
        ::close(fd);
        return {};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);  // this process has no SQLite connection on the file yet: nothing else is dropped
        why = lockError == EWOULDBLOCK ? inUse(holderOf({st.st_dev, st.st_ino}))
                                       : std::string("cannot lock it: ") + std::strerror(lockError);
        return {};
    }
    std::lock_guard guard(heldMutex);
    heldFiles[{st.st_dev, st.st_ino}] = getpid();
    return SaveLock(fd, st.st_dev, st.st_ino);
}

void SaveLock::release() {
    if (fd_ < 0) return;
    {
        std::lock_guard guard(heldMutex);
        heldFiles.erase({device_, inode_});
    }
    ::close(std::exchange(fd_, -1));
}

SaveLock::~SaveLock() {
    release();
}

SaveLock::SaveLock(SaveLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), device_(other.device_), inode_(other.inode_) {}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

}  // namespace engine
