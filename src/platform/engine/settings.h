#pragma once
#include "platform/engine/engine.h"

namespace engine {

/// The settings store of the current engine (every write is traced).
struct Settings {
    [[nodiscard]] static int32_t getInt(std::string_view key) { return Engine::current().getInt(key); }
    static void setInt(std::string_view key, int32_t value) { Engine::current().setInt(key, value); }
    [[nodiscard]] static bool hasKey(std::string_view key) { return Engine::current().hasKey(key); }
};

}  // namespace engine
