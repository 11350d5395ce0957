#include "level/level_manager.h"

#include <algorithm>
#include <array>

#include "ads/analytics.h"
#include "level/player_collision.h"
#include "game/saved_keys.h"
#include "game/stored_count.h"
#include "platform/engine/engine.h"
#include "platform/engine/guarded.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/vehicle/car_controller.h"

namespace game {
namespace {
constexpr std::array kNightLevels{2,  7,  11, 13, 14, 16, 19, 22, 23, 25, 28, 29,
                                  30, 33, 34, 36, 37, 40, 43, 47, 48, 49, 50};
constexpr std::array kDryNightLevels{22, 29, 30, 34};

// Lists are indexed with at(): a level number or bus index outside its list ends the operation.
size_t index(int32_t i) {
    return static_cast<size_t>(static_cast<int64_t>(i));
}
// Entry n - 1 of a per-level list; the step down saturates, so the lowest stored number finds nothing.
size_t levelIndex(int32_t n) {
    return index(saturatingAdd(n, -1));
}
}  // namespace

engine::Ref<LevelManager> LevelManager::instance;

bool LevelManager::isNightLevel(int n) {
    return std::find(kNightLevels.begin(), kNightLevels.end(), n) != kNightLevels.end();
}

bool LevelManager::isDryNightLevel(int n) {
    return std::find(kDryNightLevels.begin(), kDryNightLevels.end(), n) != kDryNightLevels.end();
}

void LevelManager::awake() {
    engine::guarded([&] {
        instance = std::static_pointer_cast<LevelManager>(shared_from_this());
        levelNumber = engine::Settings::getInt(keys::levelNumber);
        levels.at(levelIndex(levelNumber))->setActive(true);
        player = players.at(index(engine::Settings::getInt(keys::CurrentPlayer)));
        auto& start = *startPos.at(levelIndex(levelNumber));
        player->setPosition(start.position());
        player->setEulerAngles(start.eulerAngles());
        // Activating the bus creates its components (its PlayerCollision sets its instance here).
        players.at(index(engine::Settings::getInt(keys::CurrentPlayer)))->setActive(true);
        // A missing analytics logger skips only the report; the engine is silenced regardless.
        engine::guarded([] { ANALYTICS::instance->levelStartAnalytics(); });
        auto car = player->getComponent<vehicle::CarController>();
        car->idleVolume = 0.0f;
        car->maxVolume = 0.0f;
    });
}

void LevelManager::start() {
    engine::guarded([&] {
        engine::Time::setTimeScale(1.0f);
        levelNumber = engine::Settings::getInt(keys::levelNumber);
        // Only the chosen bus is active now, so this finds its lights.
        BusLights = engine::Engine::current().scenes().findActive("Lights (l)");
        invoke(&LevelManager::checkLevelStatus, 0.01f, "checkLevelStatus");
    });
}

void LevelManager::checkLevelStatus() {
    engine::guarded([&] {
        if (!isNightLevel(levelNumber)) return;
        DirLight->setActive(false);
        nightlight->setActive(true);
        engine::Engine::current().render().setSky(Skybox.at(1));
        Walls.at(0)->setActive(false);
        Walls.at(1)->setActive(true);
        BusLights->child(0)->setActive(true);
        BusLights->child(1)->setActive(true);
        Rain->setActive(true);
        if (isDryNightLevel(levelNumber)) Rain->setActive(false);
    });
}

void LevelManager::checkRespawnCount() {
    engine::guarded([&] {
        ++collisionCount;
        HitsCout->text = std::to_string(collisionCount);
        if (collisionCount == 2) engine::Time::setTimeScale(1.0f);
        // failMenu runs the fail sequence on exactly 3 and resets the counter.
        if (collisionCount >= 3) PlayerCollision::instance->failMenu();
    });
}

}  // namespace game
