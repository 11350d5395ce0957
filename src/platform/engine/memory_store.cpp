/*
 * Keeps integer settings in an ordered in-memory map; a key never set reads as 0, so only hasKey
 * tells it from a stored 0.
 */
#include "platform/engine/memory_store.h"

namespace engine {

int32_t MemoryStore::getInt(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

bool MemoryStore::setInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    // A std::string is built from the key only on its first write.
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
    return true;
}

bool MemoryStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::vector<std::pair<std::string, int32_t>> MemoryStore::all() const {
    return {values_.begin(), values_.end()};
}

}  // namespace engine
