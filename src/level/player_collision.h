#pragma once
// Reacts to the bus's trigger volume meeting tagged road objects: obstacles, the finish line and the
// two kinds of cut-scene triggers, and runs the short sequences before the outcome menus.
#include "platform/engine/box_collider.h"
#include "platform/engine/component.h"

namespace game {

/// The trigger handling on the player's bus.
class PlayerCollision : public engine::Component {
public:
    /// Full-screen fade before an outcome menu.
    engine::Ref<engine::SceneObject> fadepanel;
    /// Fail sound; activating it plays it.
    engine::Ref<engine::SceneObject> failsound;
    /// Finish sound, on from the finish line until the complete menu is called.
    engine::Ref<engine::SceneObject> compsound;
    /// Root of the on-screen driving controls.
    engine::Ref<engine::SceneObject> Controls;
    /// Overlay shown while a cut-scene plays.
    engine::Ref<engine::SceneObject> fadeImage;
    /// This bus's body trigger volume (a box collider).
    engine::Ref<engine::SceneObject> Bus_Body_Trigger;
    /// The component of the bus in play.
    static engine::Ref<PlayerCollision> instance;
    /// Whether an obstacle contact counts; false for 5 s after a counted hit.
    static inline bool startcollide = true;
    /// Set once this attempt is completed or failed: later finish and obstacle contacts are ignored
    /// until the level is played again (every way of doing so loads a fresh scene).
    bool outcomeDecided = false;

    /// Sets instance.
    void awake() override;
    /// Obstacles count again at every scene start.
    void start() override;
    /// Tests the contacted object's tag four times, in a fixed order.
    void onTriggerEnter(engine::BoxCollider& other) override;

    /// Ends a cut-scene: the bus drives on under the driving camera.
    void StartPlay();
    /// Shows the fade panel; the level flow takes over 3 s later.
    void completeMenu();
    /// Hands the completion to the level flow.
    void LvlCom();
    /// Silences the hit sound; on exactly the third hit runs the fail sequence.
    void failMenu();
    /// Hands the failure to the level flow.
    void LvlFail();
    /// Lets obstacle contacts count again.
    void DelayCollide();
    /// Whether a cut-scene plays (from an "Anim" contact until StartPlay): its overlay shows.
    [[nodiscard]] bool cutScenePlaying() const;
};

}  // namespace game
