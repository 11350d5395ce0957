#pragma once
#include <string>

namespace engine {

/// A background scene load. Its progress runs from 0 to 1; while activation is held back it stops at 0.9.
class SceneLoad {
public:
    explicit SceneLoad(std::string name, bool known) : name_(std::move(name)), known_(known) {}

    /// Whether the loaded scene may replace the current one once ready (true by default).
    bool allowActivation = true;

    [[nodiscard]] float progress() const { return progress_; }
    [[nodiscard]] bool isDone() const { return done_; }
    [[nodiscard]] const std::string& sceneName() const { return name_; }
    /// False for a name no layout is registered under: such a load never progresses.
    [[nodiscard]] bool known() const { return known_; }

    // Manager-internal.
    void advance(float step) { progress_ = progress_ + step > 0.9f ? 0.9f : progress_ + step; }
    void finish() {
        progress_ = 1.0f;
        done_ = true;
    }

private:
    std::string name_;
    bool known_;
    float progress_ = 0.0f;
    bool done_ = false;
};

}  // namespace engine
