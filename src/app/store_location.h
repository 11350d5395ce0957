#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/settings_store.h"

namespace app {

/// The default save file: $XDG_DATA_HOME/busgame/settings.db, else ~/.local/share/busgame/settings.db.
[[nodiscard]] std::filesystem::path defaultStorePath();

/// Opens the SQLite store at `path`; on failure returns null and sets `error` to a clear message. `notices`,
/// when given, gets what opening found wrong with the file and did about it, for the player to be told.
[[nodiscard]] std::unique_ptr<engine::SettingsStore> openStore(const std::filesystem::path& path, std::string& error,
                                                               std::vector<std::string>* notices = nullptr);

}  // namespace app
