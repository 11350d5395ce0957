#pragma once
// A level scene on an in-memory store, driven by hand with explicit frame lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "level/level_manager.h"
#include "level/main_manager.h"
#include "level/player_collision.h"
#include "game/saved_keys.h"
#include "menu/main_menu_handler.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/rigidbody.h"
#include "scenes/gameplay_layout.h"

namespace leveltest {

using engine::Ref;
using engine::SceneObject;

class LevelScene : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60.0;

    LevelScene() {
        auto& s = engine.scenes();
        s.registerScene("GamePlay", scenes::buildGamePlay);
        s.registerAlias("Gameplay", "GamePlay");
        s.registerScene("MainMenu", [](engine::Scene& scene) { scene.root("MenuStandIn"); });
        // A menu with a chosen number of level buttons, as the level flow reads it after the menu is gone.
        s.registerScene("MenuWithLevels", [this](engine::Scene& scene) {
            auto holder = scene.root("menu");
            auto menu = holder->addComponent<game::MainMenuHandler>();
            for (int i = 0; i < menuLevels_; ++i)
                menu->levels.push_back(holder->addChild("levels[" + std::to_string(i) + "]"));
        });
        engine.trace().listen([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "store") writes.emplace_back(f["key"].get<std::string>(), f["value"].get<int32_t>());
        });
        engine.input().onResult([this](const engine::InputQueue::Press& p, bool ok) {
            if (p.op == pressed_) taken_ = ok;
        });
    }

    /// Runs the menu once with `count` level buttons (0: as if no menu ever ran).
    void menuRan(int count) {
        menuLevels_ = count;
        engine.scenes().loadImmediately("MenuWithLevels");
    }

    /// Loads the level scene for a level and bus, after a menu with 50 level buttons.
    void load(int level, int bus = 0) {
        if (game::MainMenuHandler::levelCount() != 50) menuRan(50);
        engine.setInt(game::keys::levelNumber, level);
        engine.setInt(game::keys::CurrentPlayer, bus);
        engine.scenes().loadImmediately("GamePlay");
    }

    void tick() { engine.tick(kStep); }
    /// Runs frames for about `seconds` of real time.
    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5); i < n; ++i) tick();
    }
    /// Queues a press and runs one frame; returns whether a button took it.
    bool press(const std::string& op) {
        pressed_ = op;
        taken_ = false;
        engine.input().press(op);
        tick();
        return taken_;
    }

    [[nodiscard]] Ref<SceneObject> find(const std::string& name) { return engine.scenes().find(name); }
    [[nodiscard]] bool active(const std::string& name) {
        auto o = find(name);
        return o && o->activeInHierarchy();
    }
    [[nodiscard]] game::LevelManager& level() const { return *game::LevelManager::instance; }
    [[nodiscard]] SceneObject& bus() const { return *level().player; }
    [[nodiscard]] bool busFrozen() const { return bus().getComponent<engine::Rigidbody>()->isKinematic; }
    [[nodiscard]] Ref<engine::BoxCollider> busTrigger() const {
        return game::PlayerCollision::instance->Bus_Body_Trigger->getComponent<engine::BoxCollider>();
    }

    /// The first active object of the level tagged `tag`.
    [[nodiscard]] Ref<SceneObject> tagged(const std::string& tag) {
        return engine.scenes().findActiveWithTag(tag);
    }
    /// Makes the bus's trigger contact begin with `other` in the next frame, and runs that frame.
    void contact(const Ref<SceneObject>& other) {
        engine.physics().injectContact(busTrigger(), other->getComponent<engine::BoxCollider>());
        tick();
    }
    void contact(const std::string& tag) { contact(tagged(tag)); }

    /// Engine started and seat belt fastened, as a player does at the start of a level.
    void startBus() {
        run(0.2);
        ASSERT_TRUE(press("StartEngine"));
        ASSERT_TRUE(press("StartBus"));
    }

    [[nodiscard]] int logged(const std::string& line) const {
        return static_cast<int>(std::count(logs.begin(), logs.end(), line));
    }
    [[nodiscard]] int32_t stored(std::string_view key) const { return engine.getInt(key); }

    engine::Engine engine{std::make_unique<engine::MemoryStore>()};
    std::vector<std::string> logs;
    /// Every store write since the fixture was made, in order.
    std::vector<std::pair<std::string, int32_t>> writes;
    engine::ScopedLogSink sink{[this](engine::LogLevel, std::string_view text) { logs.emplace_back(text); }};

private:
    int menuLevels_ = 50;
    std::string pressed_;
    bool taken_ = false;
};

}  // namespace leveltest
