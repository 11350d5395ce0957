#pragma once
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
};

}  // namespace engine
