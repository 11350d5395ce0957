#pragma once
// Builds the 50 level roots of the level scene from their plans.
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/scene.h"
#include "scenes/level_plan.h"

namespace scenes {

/// The level roots and their start points, in level order (entry n - 1 is level n).
struct LevelObjects {
    /// The level roots.
    std::vector<engine::Ref<engine::SceneObject>> levels;
    /// Their start points.
    std::vector<engine::Ref<engine::SceneObject>> startPos;
};

/// Adds one inactive root per level, `levels[i]`, holding `startPos[i]`; its road, obstacles ("GameOver"),
/// finish line ("finishline"), cut-scene and animation triggers ("Anim", "Animate") and scenery are built
/// the first time the root is switched on.
LevelObjects buildLevels(engine::Scene& scene);

/// Adds the road, obstacles, finish line, triggers and scenery of one plan under a level root.
void buildLevelContent(engine::Ref<engine::SceneObject> levelRoot, const LevelPlan& plan);

/// Adds the start point and then the content of one plan under a level root; returns the start point.
engine::Ref<engine::SceneObject> buildLevel(engine::Ref<engine::SceneObject> levelRoot,
                                            const LevelPlan& plan);

}  // namespace scenes
