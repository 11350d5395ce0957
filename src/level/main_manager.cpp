#include "level/main_manager.h"

#include <algorithm>
#include <string>

#include "ads/ad_controller.h"
#include "ads/analytics.h"
#include "level/bus_state.h"
#include "level/level_manager.h"
#include "level/player_collision.h"
#include "game/saved_keys.h"
#include "game/stored_count.h"
#include "menu/main_menu_handler.h"
#include "platform/engine/animator.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/guarded.h"
#include "platform/engine/image.h"
#include "platform/engine/scene_loader.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/vehicle/car_controller.h"

namespace game {
namespace {
// Bounds the level number in two places: completing level 50 offers the home button in place of
// the next button, and OnNextClick stores no number above it.
constexpr int32_t kLastLevel = 50;
constexpr int32_t kCompletionCoins = 300;

// Ad calls are skipped without an ad manager, and the rest of the operation goes on.
template <class F>
void withAds(F&& calls) {
    if (Ad_Controller::exists()) calls(*Ad_Controller::Instance);
}
// A missing menu counts as closed: resume goes on without it.
bool shown(const engine::Ref<engine::SceneObject>& object) {
    const auto* o = object.getOrNull();
    return o && o->activeSelf();
}
}  // namespace

engine::Ref<MainManager> MainManager::instance;

void MainManager::awake() {
    // shared_from_this needs the component to be owned by a shared_ptr already. PlayerCollision
    // uses instance untested, so it must be set before the first trigger contact.
    instance = std::static_pointer_cast<MainManager>(shared_from_this());
}

void MainManager::start() {
    engine::guarded([&] {
        // Scheduled first, so the start sequence still comes if the number label fails to update.
        // The delay leaves time for levelNumber to be read before subStart uses it.
        invoke(&MainManager::subStart, 0.1f, "subStart");
        levelNumber = engine::Settings::getInt(keys::levelNumber);
        Lvl_num->text = std::to_string(levelNumber);
    });
}

void MainManager::subStart() {
    engine::guarded([&] {
        EngineOff->setActive(true);
        bus::freeze();
        if (!levelSteers(levelNumber)) {
            LeftBtn->setActive(false);
            RightBtn->setActive(false);
            SterrWheel->setActive(false);
        }
        if (levelNumber == 3) SelectControls->setActive(true);
        withAds([](Ad_Controller& ads) {
            ads.HideLargeBannerLeft();
            ads.HideLargeBannerRight();
        });
    });
}

void MainManager::StartEngine() {
    engine::guarded([&] {
        EngineOn->setActive(true);
        EngineOff->setActive(false);
        SeatBeltOn->setActive(true);
        bus::release();
        engineStarted_ = true;
        auto car = LevelManager::instance->player->getComponent<vehicle::CarController>();
        car->idleVolume = 0.056f;
        car->maxVolume = 0.019f;
    });
}

void MainManager::StartBus() {
    engine::guarded([&] {
        SeatBeltOn->setActive(false);
        SeatBeltOff->setActive(true);
        GasBtn->getComponent<engine::Animator>()->play("startrace");
        // Assigned rather than just switched on, so the hint is also turned off on later levels if
        // the scene has it enabled.
        GasBtn->child(1)->getComponent<engine::Image>()->enabled = (levelNumber == 1);
    });
}

// Only the sounds change: a follow-up call 2 s later would name no operation of this class and could have
// no effect, so none is scheduled.
void MainManager::reverseAudioDown() {
    engine::guarded([&] {
        BrakeAudio->setActive(true);
        ReverseAudio->setActive(true);
    });
}

void MainManager::reverseSoundOff() {
    engine::guarded([&] {
        BrakeAudio->setActive(false);
        ReverseAudio->setActive(false);
        GasBtn->getComponent<engine::Animator>()->play("stoprace");
        invoke(&MainManager::DelayCollide, 5.0f, "DelayCollide");
    });
}

void MainManager::DelayCollide() {
    engine::guarded([&] {
        // The collider and the startcollide flag are separate gates: a disabled volume reports no
        // contact, and without the flag an obstacle contact is not counted.
        auto trigger = PlayerCollision::instance->Bus_Body_Trigger->getComponent<engine::BoxCollider>();
        trigger->enabled = true;
        trigger->setTrigger(true);
        PlayerCollision::instance->DelayCollide();
    });
}

void MainManager::brakePlayer() {
    stopPlayer();
}

void MainManager::stopPlayer() {
    engine::guarded([] {
        bus::hide();
        bus::freeze();
    });
}

void MainManager::startPlayer() {
    engine::guarded([] {
        engine::Time::setTimeScale(1.0f);
        bus::show();
        bus::release();
    });
}

// PlayerCollision::LvlCom calls this about 3 s after the finish line, so the complete menu opens
// at about 3.1 s and the praise panel at about 3.8 s.
void MainManager::callComplete() {
    engine::guarded([&] {
        completeSound->setActive(true);
        SeatBeltOn->setActive(false);
        invoke(&MainManager::CoompleteAnim, 0.1f, "CoompleteAnim");
    });
}

void MainManager::CoompleteAnim() {
    engine::guarded([&] {
        levelCompleteMenu->setActive(true);
        invoke(&MainManager::goodJob, 0.7f, "goodJob");
        DriveCamera->setActive(false);
        stopPlayer();
        invoke(&MainManager::late_time, 0.1f, "late_time");
        // No earlier payment is checked for here: one payment per attempt rests on
        // PlayerCollision::outcomeDecided. 700 coins become 1000, and the saturating add keeps a
        // huge stored count from overflowing.
        engine::Settings::setInt(
            keys::coin_collect,
            saturatingAdd(engine::Settings::getInt(keys::coin_collect), kCompletionCoins));
        // Progress n is also the index of the menu button it opens. Completing level 4 with
        // progress 3 stores 4, which opens level 5; replaying level 2 then changes nothing. With
        // 50 menu entries, completing level 50 stores no progress, as no button follows it.
        const int32_t n = engine::Settings::getInt(keys::levelNumber);
        if (n == kLastLevel) {
            NextBtn->setActive(false);
            HomeBtn->setActive(true);
        }
        // Progress only rises, and never to the last entry of the menu's list (0 before any menu ran).
        if (n < MainMenuHandler::levelCount() && n > engine::Settings::getInt(keys::LevelPlayed))
            engine::Settings::setInt(keys::LevelPlayed, n);
        // Reported last, so coins and progress are already stored if this call fails.
        ANALYTICS::instance->levelCompleteAnalytics();
    });
}

void MainManager::goodJob() {
    engine::guarded([&] { goodJobMenu->setActive(true); });
}

// Closes the attempt as CoompleteAnim does, but without coins, progress or praise.
// PlayerCollision::LvlFail calls it once its 3 s fade is over.
void MainManager::CallFail() {
    engine::guarded([&] {
        levelFailMenu->setActive(true);
        SeatBeltOn->setActive(false);
        DriveCamera->setActive(false);
        stopPlayer();
        invoke(&MainManager::late_time, 0.1f, "late_time");
        ANALYTICS::instance->levelFailAnalytics();
    });
}

void MainManager::late_time() {
    engine::guarded([] {
        withAds([](Ad_Controller& ads) {
            ads.ShowLargeBannerRight();
            ads.ShowSmallBannerLeft();
            ads.ShowInterstitial();
        });
    });
}

void MainManager::OnPauseClick() {
    engine::guarded([&] {
        DriveCamera->setActive(false);
        pauseMenu->setActive(true);
        stopPlayer();
        // Time is not frozen: pending completion or fail sequences still open their menus.
        engine::Time::setTimeScale(1.0f);
        withAds([](Ad_Controller& ads) {
            ads.ShowLargeBannerRight();
            ads.ShowSmallBannerLeft();
        });
    });
}

void MainManager::OnResumeClick() {
    engine::guarded([&] {
        engine::Time::setTimeScale(1.0f);
        pauseMenu->setActive(false);
        // An outcome menu that opened behind the pause keeps the driving camera off, as it set it.
        if (!shown(levelCompleteMenu) && !shown(levelFailMenu)) DriveCamera->setActive(true);
        resumePlayer();
        withAds([](Ad_Controller& ads) { ads.HideLargeBannerRight(); });
    });
}

void MainManager::resumePlayer() {
    engine::guarded([&] {
        engine::Time::setTimeScale(1.0f);
        // The bus goes back to the state the game is in: once the outcome is decided it stays hidden and
        // frozen under the fade and the menu; before the engine and during a cut-scene it shows but stays
        // frozen, so it cannot drive off silently past the engine and the seat belt.
        const auto* collision = PlayerCollision::instance.getOrNull();
        if (collision && collision->outcomeDecided) return;
        bus::show();
        if (engineStarted_ && !(collision && collision->cutScenePlaying())) bus::release();
    });
}

void MainManager::OnRestartClick() {
    engine::guarded([&] {
        engine::Time::setTimeScale(1.0f);
        loadingPanel->setActive(true);
        levelCompleteMenu->setActive(false);
        levelFailMenu->setActive(false);
        pauseMenu->setActive(false);
        withAds([](Ad_Controller& ads) { ads.ShowLargeBannerLeft(); });
        // The 3 s also give OnNextClick time to show its interstitial, due at 0.1 s, before the
        // scene is replaced.
        invoke(&MainManager::loadRestartLevel, 3.0f, "loadRestartLevel");
    });
}

void MainManager::loadRestartLevel() {
    engine::guarded([] { engine::SceneLoader::loadSceneAsync("Gameplay"); });
}

void MainManager::OnNextClick() {
    engine::guarded([&] {
        engine::Time::setTimeScale(1.0f);
        loadingPanel->setActive(true);
        // An edited save may hold any number: the next level is always one the level scene can build.
        const int32_t next = saturatingAdd(engine::Settings::getInt(keys::levelNumber), 1);
        // Stored before the restart, because the reloaded scene reads it in start. 7 becomes 8; 50
        // gives 51 and is clamped back to 50; -4 gives -3 and becomes 1.
        engine::Settings::setInt(keys::levelNumber, std::clamp(next, 1, kLastLevel));
        OnRestartClick();
        startSequence(showAd(0.1f), "showAd");
    });
}

// The wait stands outside engine::guarded because a co_await inside the lambda would turn the
// lambda itself into a coroutine.
engine::Sequence MainManager::showAd(float delay) {
    co_await engine::waitSeconds(delay);
    engine::guarded([] { withAds([](Ad_Controller& ads) { ads.ShowInterstitial(); }); });
}

void MainManager::OnHomeClick() {
    engine::guarded([&] {
        engine::Time::setTimeScale(1.0f);
        loadingPanel->setActive(true);
        levelCompleteMenu->setActive(false);
        levelFailMenu->setActive(false);
        pauseMenu->setActive(false);
        engine::SceneLoader::loadSceneAsync("MainMenu");
    });
}

}  // namespace game
