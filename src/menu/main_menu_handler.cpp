/*
 * Runs the menu scene as a chain of panels: main, garage, graphics, mode, weather, level and
 * loading, with settings, quit and reward dialogs beside it. Button handlers switch panels and
 * write choices to engine::Settings, where the level scene finds the level number. currentTrain is
 * the shared index into bus models, spec cards, prices and ownership keys, so currentTrainStatus
 * has to follow a change to it. Handlers can call one another because operation guards the
 * outermost call and runs nested ones inside it. awake records the level count that later limits
 * the progress MainManager stores.
 */
#include "menu/main_menu_handler.h"

#include <string>

#include "ads/ad_controller.h"
#include "game/saved_keys.h"
#include "game/stored_count.h"
#include "platform/engine/application.h"
#include "platform/engine/guarded.h"
#include "platform/engine/scene_loader.h"
#include "platform/engine/settings.h"

namespace game {

engine::Ref<MainMenuHandler> MainMenuHandler::instance;
// Static, so it outlasts the menu object: once the app-open ad call has gone through, returning to
// the menu in the same run does not repeat it.
bool MainMenuHandler::isAppOpen = true;
int MainMenuHandler::levelCount_ = 0;

int MainMenuHandler::levelCount() {
    return levelCount_;
}

// A failure in a nested call travels up to the outermost one, so the whole chain stops together.
// play calls openTrainPanel, which calls currentTrainStatus, which calls showPrice; if showPrice
// finds no price, the remaining steps of all four are skipped, the banners in play included.
template <class F>
void MainMenuHandler::operation(F&& steps) {
    if (inOperation_) {
        steps();
        return;
    }
    // The destructor resets the flag however the block is left. A flag stuck at true would make
    // later handlers run their steps without engine::guarded.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inOperation_};
    inOperation_ = true;
    engine::guarded(steps);
}

namespace {
void show(const engine::Ref<engine::SceneObject>& o) {
    o->setActive(true);
}
void hide(const engine::Ref<engine::SceneObject>& o) {
    o->setActive(false);
}
}  // namespace

// ---- creation and scene start ----

void MainMenuHandler::awake() {
    instance = std::static_pointer_cast<MainMenuHandler>(shared_from_this());
    // The level flow compares a completed level with this after the menu scene is gone.
    levelCount_ = static_cast<int>(levels.size());
    invoke(&MainMenuHandler::startSubMethod, 0.3f, "startSubMethod");
}

void MainMenuHandler::startSubMethod() {
    operation([&] {
        // Bus 0 is marked as owned whenever the menu starts, so even an empty save has one bus
        // that needs no purchase.
        engine::Settings::setInt(keys::playerKey(0), 1);
        unlockLevels();
    });
}

void MainMenuHandler::start() {
    currentTrain = 0;
    operation([&] {
        // A stored 1 means the coins were granted earlier, so the offer is closed and the main
        // panel takes its place.
        if (engine::Settings::getInt(keys::Reward) == 1) CloseRewardPanel();
        coin_collect->text = std::to_string(engine::Settings::getInt(keys::coin_collect));
        // Tests for the key and not for its value, because 0 is a real choice: the player turned
        // the sound off.
        if (!engine::Settings::hasKey(keys::Sound)) engine::Settings::setInt(keys::Sound, 1);
        if (isAppOpen) {
            // Without an ad manager this fails and the flag stays set, so a later menu start tries again.
            Ad_Controller::Instance->ShowAdIfAvailable();
            isAppOpen = false;
        }
        invoke(&MainMenuHandler::Panelreward, 0.7f, "Panelreward");
    });
    // The banners are put away whatever happened above.
    operation([&] {
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->HideSmallBannerLeft();
            Ad_Controller::Instance->HideSmallBannerRight();
        }
        Ad_Controller::Instance->HideLargeBannerRight();
        Ad_Controller::Instance->HideLargeBannerLeft();
    });
}

// ---- dialogs ----

void MainMenuHandler::openSetting() {
    operation([&] {
        show(settingPanel);
        hide(MainMenu);
        // Banners come after the panel switch and behind the exists test, so the dialog opens the
        // same way without an ad manager.
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->ShowSmallBannerLeft();
            Ad_Controller::Instance->ShowSmallBannerRight();
            Ad_Controller::Instance->ShowLargeBannerRight();
        }
    });
}

void MainMenuHandler::closeSetting() {
    operation([&] {
        show(MainMenu);
        hide(settingPanel);
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->HideLargeBannerRight();
            Ad_Controller::Instance->HideSmallBannerLeft();
            Ad_Controller::Instance->HideSmallBannerRight();
        }
    });
}

// Opens the confirmation dialog; the program itself ends in quitGame.
void MainMenuHandler::quit() {
    operation([&] {
        show(quitPanel);
        hide(MainMenu);
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->ShowSmallBannerLeft();
            Ad_Controller::Instance->ShowSmallBannerRight();
            Ad_Controller::Instance->ShowLargeBannerRight();
        }
    });
}

void MainMenuHandler::closeQuit() {
    operation([&] {
        show(MainMenu);
        hide(quitPanel);
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->HideLargeBannerRight();
            Ad_Controller::Instance->HideSmallBannerLeft();
            Ad_Controller::Instance->HideSmallBannerRight();
        }
    });
}

void MainMenuHandler::quitGame() {
    operation([] { engine::Application::quit(); });
}

// ---- sound ----

void MainMenuHandler::soundOn() {
    operation([&] {
        engine::Settings::setInt(keys::Sound, 1);
        // setSound reads the stored value back, so the write has to come first.
        setSound();
    });
}

void MainMenuHandler::soundOff() {
    operation([&] {
        engine::Settings::setInt(keys::Sound, 0);
        setSound();
    });
}

void MainMenuHandler::setSound() {
    operation([&] {
        // At 0 the object sound is visible, at 1 the object mute. Another stored number leaves
        // both objects and the volume as they are.
        int32_t value = engine::Settings::getInt(keys::Sound);
        if (value == 0) {
            show(sound);
            hide(mute);
            engine::Application::setVolume(0.0f);
        } else if (value == 1) {
            hide(sound);
            show(mute);
            engine::Application::setVolume(1.0f);
        }
    });
}

// ---- links ----

void MainMenuHandler::rateUs() {
    operation([&] {
        // The return leaves the lambda, so a press while offline has no effect.
        if (!engine::Application::internetReachable()) return;
        engine::Application::openURL(links.productPage(engine::Application::identifier()));
    });
}

void MainMenuHandler::privacy() {
    operation([&] {
        if (!engine::Application::internetReachable()) return;
        engine::Application::openURL(links.privacyPolicy);
    });
}

void MainMenuHandler::moreGames() {
    operation([&] {
        if (!engine::Application::internetReachable()) return;
        engine::Application::openURL(links.developerPage());
    });
}

// ---- graphics panel ----

void MainMenuHandler::OpenGraphicsPanel() {
    operation([&] {
        show(GraphicsSelectionPanel);
        hide(TrainPanel);
        hide(GarageCam);
    });
}

void MainMenuHandler::CloseGraphicsPanel() {
    operation([&] {
        show(TrainPanel);
        show(GarageCam);
        hide(GraphicsSelectionPanel);
    });
}

// ---- coin reward ----

void MainMenuHandler::Panelreward() {
    operation([&] { show(RewardPanel1); });
}

void MainMenuHandler::GetCoins() {
    // Never inside the button press: the grant runs on a later frame.
    operation([&] { invoke(&MainMenuHandler::ShowReward, 0.0f, "ShowReward"); });
}

void MainMenuHandler::ShowReward() {
    operation([&] {
        // Two presses before the first grant has run would otherwise pay twice.
        if (engine::Settings::getInt(keys::Reward) == 1) return;
        show(CoinsSound);
        engine::Settings::setInt(keys::coin_collect,
                                 saturatingAdd(engine::Settings::getInt(keys::coin_collect), 150));
        // Read back from the settings, so the label shows the stored result even where the
        // saturating add cut the sum at its limit.
        coin_collect->text = std::to_string(engine::Settings::getInt(keys::coin_collect));
        CloseRewardPanel();
        // Kept in the settings, so the grant stays used after the scene is gone and start closes
        // the offer on the next visit.
        engine::Settings::setInt(keys::Reward, 1);
    });
}

void MainMenuHandler::CloseRewardPanel() {
    operation([&] {
        hide(RewardPanel);
        show(MainPanel);
    });
}

engine::Sequence MainMenuHandler::showAd(float delay) {
    co_await engine::waitSeconds(delay);
    // The ad manager is not tested for: without one the sequence just ends, silently.
    engine::guarded([] { Ad_Controller::Instance->ShowInterstitial(); });
}

// ---- garage ----

void MainMenuHandler::play() {
    operation([&] {
        hide(MainPanel);
        show(GarageCam);
        currentTrain = 0;
        openTrainPanel();
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->ShowSmallBannerLeft();
            Ad_Controller::Instance->ShowSmallBannerRight();
        }
    });
}

void MainMenuHandler::openTrainPanel() {
    operation([&] {
        show(TrainPanel);
        // The reset has to precede currentTrainStatus, which draws models, card, price and buttons
        // from this index.
        currentTrain = 0;
        currentTrainStatus();
    });
}

void MainMenuHandler::closeTrainPanel() {
    operation([&] {
        hide(TrainPanel);
        show(MainPanel);
        show(GarageCam);
        // Train needs at least three entries: with fewer, at(2) throws after the models are
        // hidden, and the banner step below is skipped.
        for (const auto& model : Train) hide(model);
        // The main screen always shows the third bus, whichever one was browsed.
        show(Train.at(2));
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->HideSmallBannerLeft();
            Ad_Controller::Instance->HideSmallBannerRight();
        }
    });
}

void MainMenuHandler::nextTrain() {
    operation([&] {
        // The cast to signed comes before the subtraction, so an empty list gives -1 and not a
        // huge unsigned number. With five buses, 3 moves on to 4 and 4 wraps to 0.
        int32_t last = static_cast<int32_t>(Train.size()) - 1;
        currentTrain = currentTrain < last ? currentTrain + 1 : 0;
        currentTrainStatus();
    });
}

void MainMenuHandler::previousTrain() {
    operation([&] {
        int32_t last = static_cast<int32_t>(Train.size()) - 1;
        // With five buses, 0 wraps to 4. An empty list yields -1, which becomes a huge index in
        // currentTrainStatus and is rejected there by at.
        currentTrain = currentTrain > 0 ? currentTrain - 1 : last;
        currentTrainStatus();
    });
}

void MainMenuHandler::currentTrainStatus() {
    operation([&] {
        auto index = static_cast<size_t>(currentTrain);
        // Hiding the whole list first means the previously shown index need not be known.
        for (const auto& model : Train) hide(model);
        show(Train.at(index));
        for (const auto& card : BusSpecs) hide(card);
        show(BusSpecs.at(index));
        showPrice();
        // The order of the two tests matters for bus 0: it is owned, so this one shows the select
        // button, and the next takes it away again and offers unlockFirstTrain instead.
        if (engine::Settings::getInt(keys::playerKey(currentTrain)) == 1) {
            show(selectBtn);
            hide(purchaseBtn);
        } else {
            hide(selectBtn);
            show(purchaseBtn);
        }
        if (currentTrain != 0) {
            hide(unlockFirstTrain);
        } else {
            show(unlockFirstTrain);
            hide(selectBtn);
        }
    });
}

void MainMenuHandler::showPrice() {
    operation([&] { Text1->text = std::to_string(_price()); });
}

int32_t MainMenuHandler::_price() const {
    // kPrices needs an entry for each bus in Train; at throws for a missing one instead of reading
    // past the table.
    return kPrices.at(static_cast<size_t>(currentTrain));
}

void MainMenuHandler::purchaseTrain() {
    operation([&] {
        int32_t coins = engine::Settings::getInt(keys::coin_collect);
        int32_t price = _price();
        // An equal amount is enough. At a price of 500, 499 coins bring up the warning, while 500
        // buy the bus and leave 0, so a purchase cannot push the balance below zero.
        if (coins < price) {
            show(purchaseWarning);
            invoke(&MainMenuHandler::closePurchaseWarning, 2.0f, "closePurchaseWarning");
            return;
        }
        engine::Settings::setInt(keys::coin_collect, coins - price);
        coin_collect->text = std::to_string(coins - price);
        engine::Settings::setInt(keys::playerKey(currentTrain), 1);
        show(selectBtn);
        hide(purchaseBtn);
    });
}

void MainMenuHandler::closePurchaseWarning() {
    operation([&] { hide(purchaseWarning); });
}

// Completes the bus 0 case of currentTrainStatus. The press is not stored, so browsing away and
// back brings unlockFirstTrain up again.
void MainMenuHandler::SelectFirst() {
    operation([&] {
        hide(unlockFirstTrain);
        show(selectBtn);
    });
}

void MainMenuHandler::selectTrain() {
    operation([&] {
        // The same zero-based index that forms the ownership key, not a number counted from 1.
        engine::Settings::setInt(keys::CurrentPlayer, currentTrain);
        OpenGraphicsPanel();
        if (Ad_Controller::exists()) startSequence(showAd(0.1f), "showAd");
    });
}

// ---- mode, weather and level screens ----

void MainMenuHandler::openModespanel() {
    operation([&] {
        hide(GraphicsSelectionPanel);
        show(ModePanel);
        // A hidden select button with a visible glow stands for no choice made yet; SelectMode
        // swaps the two. The weather panel uses its own pair in the same way.
        hide(ModeSelectBtn);
        show(modesglow);
    });
}

void MainMenuHandler::closeModePanel() {
    operation([&] {
        hide(ModePanel);
        show(GraphicsSelectionPanel);
        hide(ModeSelectBtn);
        show(modesglow);
    });
}

void MainMenuHandler::SelectMode() {
    operation([&] {
        show(ModeSelectBtn);
        hide(modesglow);
    });
}

void MainMenuHandler::openModeWeatherPanel() {
    operation([&] {
        hide(ModePanel);
        show(ModeWeatherPanel);
        // Needs no exists test, because showAd itself copes with a missing ad manager.
        startSequence(showAd(0.1f), "showAd");
        hide(ModeSelectBtn);
        show(modesglow);
        hide(ModeWeatherSelectBtn);
        show(modesWeatherGlow);
    });
}

void MainMenuHandler::closeModeWeatherPanel() {
    operation([&] {
        hide(ModeWeatherPanel);
        show(ModePanel);
        // Mode and weather are both put back to unchosen, so the mode must be picked again before
        // going forward.
        hide(ModeSelectBtn);
        show(modesglow);
        hide(ModeWeatherSelectBtn);
        show(modesWeatherGlow);
    });
}

void MainMenuHandler::Selectweather() {
    operation([&] {
        show(ModeWeatherSelectBtn);
        hide(modesWeatherGlow);
    });
}

void MainMenuHandler::openLevelPanel() {
    operation([&] {
        show(LevelPanel);
        hide(ModeWeatherPanel);
    });
}

void MainMenuHandler::closeLevelPanel() {
    operation([&] {
        hide(LevelPanel);
        show(ModeWeatherPanel);
        // The confirm button goes away, but the number selectLevel wrote stays in the settings
        // until another level is picked.
        hide(levelselectedBtn);
        hide(ModeWeatherSelectBtn);
        show(modesWeatherGlow);
    });
}

void MainMenuHandler::selectLevel(int levelNumber) {
    operation([&] {
        // Levels count from 1 while the levels list counts from 0, so level 1 is entry 0. Stored
        // at once, and a later pick overwrites it; MainManager::start reads whatever stands here
        // when the level scene comes up.
        engine::Settings::setInt(keys::levelNumber, levelNumber);
        show(levelselectedBtn);
    });
}

void MainMenuHandler::loadSelectedLevel() {
    operation([&] {
        hide(LevelPanel);
        show(loadPanel);
        // Started before the ad calls, so a failure among them does not hold up the level.
        startSequence(loadScene(), "loadScene");
        if (Ad_Controller::exists()) {
            Ad_Controller::Instance->ShowLargeBannerRight();
            Ad_Controller::Instance->ShowLargeBannerLeft();
            Ad_Controller::Instance->ShowInterstitial();
        }
    });
}

void MainMenuHandler::unlockLevels() {
    operation([&] {
        // A stored value of n opens entries 1 to n, which are levels 2 to n + 1: 3 opens levels 2,
        // 3 and 4. Zero or a negative value opens none of them, and one beyond the list stops at
        // the last button.
        int32_t played = engine::Settings::getInt(keys::LevelPlayed);
        auto count = static_cast<int64_t>(levels.size());
        // Level 1 keeps the open look the scene gave it; every other button starts locked.
        for (int64_t i = 1; i < count; ++i) {
            auto button = levels.at(static_cast<size_t>(i));
            hide(button->child(0));
            hide(button->child(2));
        }
        for (int64_t i = 1; i <= played && i < count; ++i) {
            auto button = levels.at(static_cast<size_t>(i));
            show(button->child(0));
            // The locking pass leaves child 1 alone, so a button that stays locked keeps it as the
            // scene set it.
            hide(button->child(1));
            show(button->child(2));
        }
    });
}

engine::Sequence MainMenuHandler::loadScene() {
    co_await engine::waitSeconds(5.8);
    sync = engine::SceneLoader::loadSceneAsync("GamePlay");
    // Holding activation back keeps the loading panel on screen while the level loads. The loop
    // below accepts 0.9 as ready, and with the waits of 5.8 s and 1 s the switch comes no sooner
    // than 6.8 s after the start.
    sync->allowActivation = false;
    while (sync->progress() < 0.9f) co_await engine::nextFrame();
    co_await engine::waitSeconds(1.0);
    // The level scene replaces this one on the next frame, and this sequence ends with the menu.
    sync->allowActivation = true;
}

}  // namespace game
