#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// The persistent store of named 32-bit integers that everything the game remembers lives in.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    /// The stored value, or 0 when the key was never written.
    [[nodiscard]] virtual int32_t getInt(std::string_view key) const = 0;
    /// Writes the value; it is visible to the next read at once. Returns whether it reached the save (a store
    /// in memory always does).
    virtual bool setInt(std::string_view key, int32_t value) = 0;
    /// Whether the key was ever written.
    [[nodiscard]] virtual bool hasKey(std::string_view key) const = 0;
    /// Every key with its value, in key order (for dumps and checks).
    [[nodiscard]] virtual std::vector<std::pair<std::string, int32_t>> all() const = 0;
    /// How many keys hold a value whose write failed and waits to be retried (none in a store in memory).
    [[nodiscard]] virtual size_t pendingWrites() const { return 0; }
    /// Tries the writes that wait again now; returns how many still wait.
    virtual size_t retryPending() { return 0; }
    /// The keys whose writes wait, in key order.
    [[nodiscard]] virtual std::vector<std::string> pendingKeys() const { return {}; }
};

}  // namespace engine
