#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/settings_store.h"

namespace app {

/// The default save file: $XDG_DATA_HOME/busgame/settings.db, else ~/.local/share/busgame/settings.db.
[[nodiscard]] std::filesystem::path defaultStorePath();

/// Opens the SQLite store at `path`; on failure returns null and sets `error` to a clear message.
[[nodiscard]] std::unique_ptr<engine::SettingsStore> openStore(const std::filesystem::path& path, std::string& error);

}  // namespace app
