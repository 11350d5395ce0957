/*
 * Wraps the default SQLite VFS in a copy whose open puts a small wrapper in front of each real
 * file. SQLite calls the wrapper's method table; reads, locks, syncs and shared memory pass
 * straight to the real file, while write and truncate first look at the failing switch. The static
 * callbacks get no object from SQLite, so they reach the switch and the counter through self(),
 * which holds one instance at a time. Files opened through the layer have to be closed before the
 * object is destroyed.
 */
#pragma once
// SQLite's file layer with a switch: while failing, every write to a file (the save, its log) reports a full
// disk, as a real full disk does, and everything else goes to the system's own layer. Installed as the
// default for as long as it lives, so the store under test opens its files through it unchanged.
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace testing_support {

class FaultyVfs {
public:
    FaultyVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        if (real_ == nullptr) throw std::runtime_error("no default SQLite file layer");
        // Copying the whole struct keeps the system's own delete, access, time and random calls;
        // xOpen is the one call replaced.
        vfs_ = *real_;
        vfs_.zName = "busgame-faulty";
        // SQLite allocates szOsFile bytes per open file, so the room covers the wrapper and the
        // real layer's file right behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FaultyVfs::open;
        vfs_.pNext = nullptr;
        // Set before registering, since open() reads self() as soon as SQLite can choose this
        // layer.
        self() = this;
        if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK)
            throw std::runtime_error("cannot register the layer");
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering a layer that is already known just makes it the default again.
        sqlite3_vfs_register(real_, 1);
        self() = nullptr;
    }
    // SQLite keeps the address of vfs_ and self() keeps the object's own, so a copy or move would
    // leave both pointing at the wrong place.
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    /// From now on every write fails (true) or goes through again (false).
    void failWrites(bool on) { failing_ = on; }
    /// Writes refused so far.
    [[nodiscard]] int refused() const { return refused_; }

private:
    // SQLite sees the start of this struct as its sqlite3_file, so base has to stay the first
    // member for the casts to hold.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static FaultyVfs*& self() {
        static FaultyVfs* current = nullptr;
        return current;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        // The real file begins one File further on, in the extra bytes asked for through szOsFile.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // Null methods tell SQLite that nothing was opened, so it does not call xClose after a
        // failed open.
        file->base.pMethods = nullptr;
        sqlite3_vfs* under = self()->real_;
        const int rc = under->xOpen(under, name, file->real, flags, outFlags);
        if (rc == SQLITE_OK && file->real->pMethods != nullptr) file->base.pMethods = &methods();
        return rc;
    }

    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        if (self()->failing_) {
            ++self()->refused_;
            return SQLITE_FULL;
        }
        return real(f)->pMethods->xWrite(real(f), data, amount, offset);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        // A refused truncate is not added to refused_, which counts refused xWrite calls.
        if (self()->failing_) return SQLITE_FULL;
        return real(f)->pMethods->xTruncate(real(f), size);
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = {
            3,
            [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
            [](sqlite3_file* f, void* d, int n, sqlite3_int64 o) {
                return real(f)->pMethods->xRead(real(f), d, n, o);
            },
            &FaultyVfs::write,
            &FaultyVfs::truncate,
            [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
            [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
            [](sqlite3_file* f, int op, void* arg) {
                return real(f)->pMethods->xFileControl(real(f), op, arg);
            },
            [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
            [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
            [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            },
            [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
            [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
            [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
                return real(f)->pMethods->xFetch(real(f), o, n, out);
            },
            [](sqlite3_file* f, sqlite3_int64 o, void* p) {
                return real(f)->pMethods->xUnfetch(real(f), o, p);
            },
        };
        return m;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    std::atomic<bool> failing_{false};
    std::atomic<int> refused_{0};
};

}  // namespace testing_support
