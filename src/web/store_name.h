#pragma once
#include <optional>
#include <string>

namespace web {

/// Folder where the page mounts the file system kept in IndexedDB.
inline constexpr const char* kSaveFolder = "/save";

/// The save file for a store name from the page's address ("NAME" -> /save/NAME.db), or nothing when
/// the name could reach outside the save folder or is unreasonably long (letters, digits, '-', '_', '.'
/// only, not starting with '.').
[[nodiscard]] std::optional<std::string> storeFile(const std::string& name);

}  // namespace web
