#pragma once
// Turns the saved choices into the level being driven: content, bus at its start point, night look,
// the level-start report, and the hit counter of the attempt.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/text.h"

namespace game {

/// Sets up the chosen level and bus and counts obstacle hits.
class LevelManager : public engine::Component {
public:
    /// Level roots; entry n - 1 holds level n (all laid out inactive).
    std::vector<engine::Ref<engine::SceneObject>> levels;
    /// Start point of each level, indexed like `levels`.
    std::vector<engine::Ref<engine::SceneObject>> startPos;
    /// One bus per garage position (all laid out inactive).
    std::vector<engine::Ref<engine::SceneObject>> players;
    /// Entry 0 goes off and entry 1 on at night.
    std::vector<engine::Ref<engine::SceneObject>> Walls;
    /// Sky material names; entry 1 is the night sky.
    std::vector<std::string> Skybox;
    /// The bus in play, chosen at creation.
    engine::Ref<engine::SceneObject> player;
    /// Rain effect (laid out inactive).
    engine::Ref<engine::SceneObject> Rain;
    /// The sun; off at night.
    engine::Ref<engine::SceneObject> DirLight;
    /// The active bus's "Lights (l)" object, found at scene start.
    engine::Ref<engine::SceneObject> BusLights;
    /// Hit sound; activating it plays it.
    engine::Ref<engine::SceneObject> hitSound;
    /// Night lighting; on at night.
    engine::Ref<engine::SceneObject> nightlight;
    /// Copy of the stored level number.
    int32_t levelNumber = 0;
    /// Hits counted in this attempt.
    int32_t collisionCount = 0;
    /// Shows collisionCount.
    engine::Ref<engine::Text> HitsCout;
    /// The level manager of the loaded level scene.
    static engine::Ref<LevelManager> instance;

    /// Shows the level and places the bus (before any start of the scene).
    void awake() override;
    /// Resets the time scale and finds the bus's lights; the night look follows 0.01 s later.
    void start() override;
    /// Counts one obstacle hit; the third fails the level.
    void checkRespawnCount();
    /// Applies the night look on night levels.
    void checkLevelStatus();

    /// Whether level n is played at night.
    [[nodiscard]] static bool isNightLevel(int n);
    /// Whether level n is a night level without rain.
    [[nodiscard]] static bool isDryNightLevel(int n);
};

}  // namespace game
