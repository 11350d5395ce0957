#pragma once
// Runs the level from the player's side: the start sequence of the bus, the reduced controls of the first
// levels, brake and reverse sounds, the outcome menus with coins and progress, pause, and the ways out.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/sequence.h"
#include "platform/engine/text.h"

namespace game {

/// The level flow controller of the level scene.
class MainManager : public engine::Component {
public:
    /// Level-complete sound.
    engine::Ref<engine::SceneObject> completeSound;
    /// The complete menu.
    engine::Ref<engine::SceneObject> levelCompleteMenu;
    /// Praise panel, 0.7 s after the complete menu.
    engine::Ref<engine::SceneObject> goodJobMenu;
    /// The fail menu.
    engine::Ref<engine::SceneObject> levelFailMenu;
    /// Covers the wait while another scene loads.
    engine::Ref<engine::SceneObject> loadingPanel;
    /// The pause menu.
    engine::Ref<engine::SceneObject> pauseMenu;
    /// Air-brake sound.
    engine::Ref<engine::SceneObject> BrakeAudio;
    /// Reversing sound.
    engine::Ref<engine::SceneObject> ReverseAudio;
    /// Next-level control of the complete menu.
    engine::Ref<engine::SceneObject> NextBtn;
    /// On-screen steer-left button.
    engine::Ref<engine::SceneObject> LeftBtn;
    /// On-screen steer-right button.
    engine::Ref<engine::SceneObject> RightBtn;
    /// On-screen steering wheel.
    engine::Ref<engine::SceneObject> SterrWheel;
    /// Gas control: Animator with "startrace"/"stoprace"; child 1 carries the hint image.
    engine::Ref<engine::SceneObject> GasBtn;
    /// Home control of the complete menu.
    engine::Ref<engine::SceneObject> HomeBtn;
    /// The driving camera.
    engine::Ref<engine::SceneObject> DriveCamera;
    /// HUD state before the engine is started.
    engine::Ref<engine::SceneObject> EngineOff;
    /// HUD state once the engine runs.
    engine::Ref<engine::SceneObject> EngineOn;
    /// HUD state asking for the seat belt.
    engine::Ref<engine::SceneObject> SeatBeltOn;
    /// HUD state once the seat belt is fastened.
    engine::Ref<engine::SceneObject> SeatBeltOff;
    /// Control-scheme selection panel.
    engine::Ref<engine::SceneObject> SelectControls;
    /// Copy of the stored level number, taken at scene start.
    int32_t levelNumber = 0;
    /// Shows the level number.
    engine::Ref<engine::Text> Lvl_num;
    /// The level flow controller of the loaded level scene.
    static engine::Ref<MainManager> instance;
    /// Whether level n has steering controls (levels 1 and 2 run straight, without them).
    [[nodiscard]] static bool levelSteers(int32_t n) { return n != 1 && n != 2; }

    /// Sets instance.
    void awake() override;
    /// Schedules subStart and shows the level number.
    void start() override;

    /// Engine-off state, bus frozen, reduced controls on levels 1 and 2, scheme panel on level 3.
    void subStart();
    /// The engine control: releases the bus and sets the engine volumes.
    void StartEngine();
    /// The seat-belt control: the gas control draws attention to itself.
    void StartBus();
    /// Brake and reverse sounds on.
    void reverseAudioDown();
    /// Brake and reverse sounds off; obstacle contacts count again 5 s later.
    void reverseSoundOff();
    /// Re-arms the bus body trigger and obstacle contacts.
    void DelayCollide();
    /// Hides and freezes the bus.
    void brakePlayer();
    /// Hides and freezes the bus.
    void stopPlayer();
    /// Time scale 1, shows and releases the bus.
    void startPlayer();
    /// Start of the completion: sound, then the complete menu 0.1 s later.
    void callComplete();
    /// Opens the complete menu, pays the coins, raises progress, reports.
    void CoompleteAnim();
    /// Shows the praise panel.
    void goodJob();
    /// Opens the fail menu and reports.
    void CallFail();
    /// Banners and interstitial after an outcome menu opened.
    void late_time();
    /// Pause: bus hidden and frozen, time scale stays 1.
    void OnPauseClick();
    /// Resume: the bus shown and released where it was, as far as the game's state allows (below).
    void OnResumeClick();
    /// Loading panel, then the level reloads 3 s later.
    void OnRestartClick();
    /// Starts reloading the level scene.
    void loadRestartLevel();
    /// Stores the next level number and restarts into it.
    void OnNextClick();
    /// Loading panel and the menu scene loads at once.
    void OnHomeClick();

private:
    engine::Sequence showAd(float delay);
    // Time scale 1; the bus shown and released unless the engine is still off, a cut-scene plays or the
    // outcome is decided.
    void resumePlayer();

    // Set by StartEngine: until then the bus stays frozen, whatever a pause and resume do.
    bool engineStarted_ = false;
};

}  // namespace game
