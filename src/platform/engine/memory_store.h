#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/settings_store.h"

namespace engine {

/// A settings store that lives only in memory: tests, and the runner without a save file.
class MemoryStore : public SettingsStore {
public:
    [[nodiscard]] int32_t getInt(std::string_view key) const override;
    bool setInt(std::string_view key, int32_t value) override;
    [[nodiscard]] bool hasKey(std::string_view key) const override;
    [[nodiscard]] std::vector<std::pair<std::string, int32_t>> all() const override;

private:
    // Ordered, with transparent lookup so a string_view key needs no allocation.
    std::map<std::string, int32_t, std::less<>> values_;
};

}  // namespace engine
