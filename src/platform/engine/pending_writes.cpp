/*
 * Holds one entry per failed key in an ordered map, so a retry sends only its newest value.
 */
#include "platform/engine/pending_writes.h"

namespace engine {

void PendingWrites::keep(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    // Only a new key builds a string; a repeat overwrites in place.
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
}

void PendingWrites::landed(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

size_t PendingWrites::retry(const Write& write) {
    for (auto it = values_.begin(); it != values_.end();) {
        // `write` must not call landed() for this key: that would erase the entry `it` still
        // points to.
        if (write(it->first, it->second))
            it = values_.erase(it);
        else
            ++it;
    }
    return values_.size();
}

std::vector<std::string> PendingWrites::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& entry : values_) out.push_back(entry.first);
    return out;
}

}  // namespace engine
