/*
 * Picks the default save path from the environment and opens the SQLite store, turning an open
 * failure into a null result with a message.
 */
#include "app/store_location.h"

#include <cstdlib>

#include "platform/engine/sqlite_store.h"

namespace app {

std::filesystem::path defaultStorePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset, here and for HOME, which falls back to the
    // working directory.
    if (xdg && *xdg) return std::filesystem::path(xdg) / "busgame" / "settings.db";
    const char* home = std::getenv("HOME");
    std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::current_path();
    return base / ".local" / "share" / "busgame" / "settings.db";
}

std::unique_ptr<engine::SettingsStore> openStore(const std::filesystem::path& path, std::string& error,
                                                 std::vector<std::string>* notices) {
    try {
        auto store = engine::SqliteStore::open(path);
        // Reached only after a successful open; on failure the caller's notices stay as they were.
        if (notices) *notices = store->notices();
        return store;
    } catch (const engine::StoreOpenError& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace app
