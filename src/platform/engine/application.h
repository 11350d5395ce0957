#pragma once
#include <string>

#include "platform/engine/engine.h"

namespace engine {

/// The app services and global audio of the current engine, as components call them.
struct Application {
    static void quit() { Engine::current().app().quit(); }
    static void openURL(const std::string& url) { Engine::current().app().openURL(url); }
    [[nodiscard]] static const std::string& identifier() { return Engine::current().app().identifier(); }
    [[nodiscard]] static bool internetReachable() { return Engine::current().app().internetReachable(); }
    [[nodiscard]] static float volume() { return Engine::current().volume(); }
    static void setVolume(float v) { Engine::current().setVolume(v); }
};

}  // namespace engine
