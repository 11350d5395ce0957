#pragma once
// The menu scene's controller: every panel, button and label of the menu, and every button handler.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "menu/menu_links.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_load.h"
#include "platform/engine/sequence.h"
#include "platform/engine/text.h"

namespace game {

class MainMenuHandler : public engine::Component {
public:
    /// Set when a menu component is created, never cleared.
    static engine::Ref<MainMenuHandler> instance;
    /// True when the process starts; false after the first menu start.
    static bool isAppOpen;
    /// The number of level buttons the menu had when it last ran; 0 before any menu ran. Kept in a static
    /// because the level flow reads it after the menu scene (and its component) is gone.
    [[nodiscard]] static int levelCount();

    // Set by the layout, in this order.
    /// Highlight over the mode choices, shown until a mode is chosen.
    engine::Ref<engine::SceneObject> modesglow;
    /// Highlight over the weather choices, shown until a weather is chosen.
    engine::Ref<engine::SceneObject> modesWeatherGlow;
    /// The level panel's start button, shown once a level is chosen.
    engine::Ref<engine::SceneObject> levelselectedBtn;
    /// The loading screen.
    engine::Ref<engine::SceneObject> loadPanel;
    /// The mode panel's forward button, shown once a mode is chosen.
    engine::Ref<engine::SceneObject> ModeSelectBtn;
    /// The weather panel's forward button, shown once a weather is chosen.
    engine::Ref<engine::SceneObject> ModeWeatherSelectBtn;
    /// The graphics panel, the step between the garage and the mode panel.
    engine::Ref<engine::SceneObject> GraphicsSelectionPanel;
    /// The garage panel.
    engine::Ref<engine::SceneObject> TrainPanel;
    /// The level selection panel.
    engine::Ref<engine::SceneObject> LevelPanel;
    /// The main screen.
    engine::Ref<engine::SceneObject> MainPanel;
    /// The garage camera.
    engine::Ref<engine::SceneObject> GarageCam;
    /// The quit confirmation dialog.
    engine::Ref<engine::SceneObject> quitPanel;
    /// The settings dialog.
    engine::Ref<engine::SceneObject> settingPanel;
    /// The part of the main screen hidden while the settings or quit dialog is open.
    engine::Ref<engine::SceneObject> MainMenu;
    /// The mode selection panel.
    engine::Ref<engine::SceneObject> ModePanel;
    /// The weather selection panel.
    engine::Ref<engine::SceneObject> ModeWeatherPanel;
    /// Garage button that selects the bus shown.
    engine::Ref<engine::SceneObject> selectBtn;
    /// Garage button shown for the first bus in place of selectBtn.
    engine::Ref<engine::SceneObject> unlockFirstTrain;
    /// Garage button that buys the bus shown.
    engine::Ref<engine::SceneObject> purchaseBtn;
    /// Garage notice shown when the coins do not cover the price.
    engine::Ref<engine::SceneObject> purchaseWarning;
    /// The coin reward panel.
    engine::Ref<engine::SceneObject> RewardPanel;
    /// The reward window, switched on 0.7 s after scene start.
    engine::Ref<engine::SceneObject> RewardPanel1;

    /// The level scene's load progress (0 to 1), or nothing while the load has not begun.
    [[nodiscard]] std::optional<float> loadProgress() const {
        return sync ? std::optional<float>(sync->progress()) : std::nullopt;
    }

private:
    int32_t currentTrain = 0;  // the bus shown in the garage

public:
    /// The coin balance label.
    engine::Ref<engine::Text> coin_collect;
    /// The price label of the bus shown.
    engine::Ref<engine::Text> Text1;
    /// One button per level, in level order.
    std::vector<engine::Ref<engine::SceneObject>> levels;
    /// The bus models of the garage.
    std::vector<engine::Ref<engine::SceneObject>> Train;
    /// One spec card per bus.
    std::vector<engine::Ref<engine::SceneObject>> BusSpecs;
    /// Sound button, visible while the sound is off.
    engine::Ref<engine::SceneObject> sound;
    /// Mute button, visible while the sound is on.
    engine::Ref<engine::SceneObject> mute;
    /// Coin sound effect, played when activated.
    engine::Ref<engine::SceneObject> CoinsSound;

private:
    std::shared_ptr<engine::SceneLoad> sync;  // the level scene being loaded

public:
    /// Where rate-us, more-games and privacy lead.
    MenuLinks links;

    /// Registers this menu and schedules the first-bus grant and level unlocking.
    void awake() override;
    /// Balance, reward panel, sound default, app-open ad and banners at the menu's first frame.
    void start() override;

    // Main screen, dialogs and links.
    /// Opens the settings dialog.
    void openSetting();
    /// Closes the settings dialog.
    void closeSetting();
    /// Opens the quit dialog.
    void quit();
    /// Closes the quit dialog.
    void closeQuit();
    /// Quits the application.
    void quitGame();
    /// Stores sound on and applies it.
    void soundOn();
    /// Stores sound off and applies it.
    void soundOff();
    /// Opens the app's store page, when online.
    void rateUs();
    /// Opens the privacy policy, when online.
    void privacy();
    /// Opens the publisher's store page, when online.
    void moreGames();
    /// Replaces the garage with the graphics panel.
    void OpenGraphicsPanel();
    /// Returns from the graphics panel to the garage.
    void CloseGraphicsPanel();
    /// Claims the coin reward on a later frame.
    void GetCoins();
    /// Closes the reward panel onto the main screen.
    void CloseRewardPanel();

    // Garage.
    /// Leaves the main screen for the garage.
    void play();
    /// Leaves the garage for the main screen.
    void closeTrainPanel();
    /// Shows the next bus, wrapping to the first.
    void nextTrain();
    /// Shows the previous bus, wrapping to the last.
    void previousTrain();
    /// Buys the bus shown when the coins cover its price.
    void purchaseTrain();
    /// Brings up the select button for the first bus.
    void SelectFirst();
    /// Stores the bus shown as the one to drive and moves on to the graphics panel.
    void selectTrain();

    // Graphics, mode, weather and level screens.
    /// Graphics panel forward to the mode panel.
    void openModespanel();
    /// Mode panel back to the graphics panel.
    void closeModePanel();
    /// A mode was chosen.
    void SelectMode();
    /// Mode panel forward to the weather panel.
    void openModeWeatherPanel();
    /// Weather panel back to the mode panel.
    void closeModeWeatherPanel();
    /// A weather was chosen.
    void Selectweather();
    /// Weather panel forward to the level panel.
    void openLevelPanel();
    /// Level panel back to the weather panel.
    void closeLevelPanel();
    /// Stores the chosen level and shows the start button.
    void selectLevel(int levelNumber);
    /// Shows the loading screen and starts loading the level scene.
    void loadSelectedLevel();
    /// Opens the level buttons earned by the stored progress.
    void unlockLevels();

private:
    void startSubMethod();
    void Panelreward();
    void ShowReward();
    void setSound();
    engine::Sequence showAd(float delay);

    void openTrainPanel();
    void currentTrainStatus();
    void showPrice();
    [[nodiscard]] int32_t _price() const;
    void closePurchaseWarning();

    engine::Sequence loadScene();

    // An operation as the engine calls it is one guarded block; an operation called from inside another is
    // a step of that one, so its failure ends the caller too.
    template <class F>
    void operation(F&& steps);

    static constexpr std::array<int32_t, 4> kPrices{0, 2000, 3000, 4000};
    static int levelCount_;
    bool inOperation_ = false;
};

}  // namespace game
