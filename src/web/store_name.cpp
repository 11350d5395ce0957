/*
 * Turns a store name into a database path and refuses a bad name instead of repairing it: "a/b"
 * gives nothing, "a.b" gives /save/a.b.db.
 */
#include "web/store_name.h"

namespace web {

std::optional<std::string> storeFile(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return std::nullopt;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        if (!ok) return std::nullopt;
    }
    return std::string(kSaveFolder) + "/" + name + ".db";
}

}  // namespace web
