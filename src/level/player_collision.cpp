#include "level/player_collision.h"

#include <string>

#include "driving/camera_change.h"
#include "level/bus_state.h"
#include "level/level_manager.h"
#include "level/main_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/debug.h"
#include "platform/engine/guarded.h"

namespace game {
namespace {
// The animation a cut-scene or animation trigger starts sits on the trigger's parent.
void enableParentAnimation(const engine::SceneObject& trigger) {
    trigger.parent()->getComponent<engine::Animator>()->enabled = true;
}
}  // namespace

engine::Ref<PlayerCollision> PlayerCollision::instance;

void PlayerCollision::awake() {
    instance = std::static_pointer_cast<PlayerCollision>(shared_from_this());
}

void PlayerCollision::start() {
    startcollide = true;
}

void PlayerCollision::onTriggerEnter(engine::BoxCollider& other) {
    engine::guarded([&] {
        auto contacted = other.gameObject();
        const std::string tag = contacted->tag();
        // One outcome per attempt: a bus shown again in the finish line (pause, resume) or an obstacle
        // met after the finish must not pay or fail a second time.
        if (outcomeDecided && (tag == "GameOver" || tag == "finishline")) return;
        if (startcollide && tag == "GameOver") {
            engine::Debug::log("GameOver");
            // On the third hit this already runs the fail sequence, before the hit sound starts.
            LevelManager::instance->checkRespawnCount();
            LevelManager::instance->hitSound->setActive(true);
            invoke(&PlayerCollision::failMenu, 1.149f, "failMenu");
            startcollide = false;
            invoke(&PlayerCollision::DelayCollide, 5.0f, "DelayCollide");
        }
        if (tag == "finishline") {
            engine::Debug::log("Finsish");
            outcomeDecided = true;
            bus::freeze();
            compsound->setActive(true);
            Controls->setActive(false);
            invoke(&PlayerCollision::completeMenu, 0.0f, "completeMenu");
        }
        if (tag == "Anim") {
            contacted->setActive(false);  // the cut-scene plays once
            CameraChange::instance->AnimCam->setActive(true);
            MainManager::instance->DriveCamera->setActive(false);
            fadeImage->setActive(true);
            enableParentAnimation(*contacted);
            bus::freeze();
            invoke(&PlayerCollision::StartPlay, 3.0f, "StartPlay");
        }
        if (tag == "Animate") {
            contacted->setActive(false);
            enableParentAnimation(*contacted);
        }
    });
}

void PlayerCollision::StartPlay() {
    engine::guarded([&] {
        bus::release();
        fadeImage->setActive(false);
        CameraChange::instance->AnimCam->setActive(false);
        MainManager::instance->DriveCamera->setActive(true);
    });
}

void PlayerCollision::completeMenu() {
    engine::guarded([&] {
        fadepanel->setActive(true);
        invoke(&PlayerCollision::LvlCom, 3.0f, "LvlCom");
    });
}

void PlayerCollision::LvlCom() {
    engine::guarded([&] {
        MainManager::instance->callComplete();
        compsound->setActive(false);  // the fade panel stays up under the complete menu
    });
}

void PlayerCollision::failMenu() {
    engine::guarded([&] {
        auto& level = *LevelManager::instance;
        level.hitSound->setActive(false);
        if (level.collisionCount != 3) return;
        outcomeDecided = true;
        fadepanel->setActive(true);
        Controls->setActive(false);
        bus::freeze();
        failsound->setActive(true);
        MainManager::instance->ReverseAudio->setActive(false);
        level.collisionCount = 0;  // the hit label keeps showing 3
        invoke(&PlayerCollision::LvlFail, 3.0f, "LvlFail");
    });
}

void PlayerCollision::LvlFail() {
    engine::guarded([&] {
        fadepanel->setActive(false);
        MainManager::instance->CallFail();
    });
}

void PlayerCollision::DelayCollide() {
    startcollide = true;
}

bool PlayerCollision::cutScenePlaying() const {
    const auto* overlay = fadeImage.getOrNull();
    return overlay && overlay->activeSelf();
}

}  // namespace game
