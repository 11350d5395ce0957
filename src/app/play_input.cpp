/*
 * Fills each slot with a lambda that calls straight into the game, its engine or its ad network.
 * The lambdas hold the game by reference, so it must outlive the returned PlayInput.
 */
#include "app/play_input.h"

#include "level/bus_state.h"

namespace app {

PlayInput PlayInput::direct(GameApp& game, double step) {
    PlayInput in;
    in.boot = [&game] { game.boot(); };
    in.press = [&game](const std::string& op, std::optional<int> arg) {
        game.engine().input().press(op, arg);
    };
    // The path is ignored here, since the button reference already identifies the target.
    in.tap = [&game](const std::string&, const engine::Ref<engine::Button>& button) {
        game.engine().input().tap(button);
    };
    in.drive = [](float throttle, float steer) {
        // Outside a level there may be no bus controller; the input is then dropped.
        if (auto* car = game::bus::controllerOrNull()) car->setInput(throttle, steer);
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
