/*
 * Builds the plain input slots that act on the game at once, without recording; the slots hold the
 * game by reference, so it must outlive them.
 */
#include "app/play_input.h"

#include "level/level_manager.h"
#include "platform/vehicle/car_controller.h"

namespace app {

PlayInput PlayInput::direct(GameApp& game, double step) {
    PlayInput in;
    in.boot = [&game] { game.boot(); };
    in.press = [&game](const std::string& op, std::optional<int> arg) {
        game.engine().input().press(op, arg);
    };
    // The path is of no use here, since the button reference already says which one to press.
    in.tap = [&game](const std::string&, const engine::Ref<engine::Button>& button) {
        game.engine().input().tap(button);
    };
    // The bus is looked up anew on each call, and input is dropped when there is no level, player
    // or car controller.
    in.drive = [](float throttle, float steer) {
        auto* manager = game::LevelManager::instance.getOrNull();
        auto* bus = manager ? manager->player.getOrNull() : nullptr;
        if (auto* car = bus ? bus->getComponent<vehicle::CarController>().getOrNull() : nullptr)
            car->setInput(throttle, steer);
    };
    in.closeAd = [&game] { game.ads().closeTop(); };
    in.earnReward = [&game] { game.ads().earnReward(); };
    in.appState = [&game](bool background) {
        game.ads().setAppState(background ? adsdk::AppState::Background : adsdk::AppState::Foreground);
    };
    in.network = [&game](bool reachable) { game.engine().app().setInternetReachable(reachable); };
    in.frame = [&game, step] { game.tick(step); };
    in.finish = [] {};
    return in;
}

}  // namespace app
