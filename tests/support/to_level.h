#pragma once
// The runner's way from launch into a level, shared by the tests that play the real game.

#include <string>

namespace testing_support {

/// From launch to level n's scene start: both launch ads closed, the reward claimed, the first bus, the
/// screens, level n (opened beforehand by `set LevelPlayed`), and every interstitial closed on the way.
inline std::string toLevel(int n) {
    return "set LevelPlayed " + std::to_string(n - 1) + R"(
wait 9
ad close
ad close
wait 1
press GetCoins
wait 0.5
press play
wait 0.2
press SelectFirst
frames 2
press selectTrain
wait 0.5
ad close
press openModespanel
frames 2
press SelectMode
frames 2
press openModeWeatherPanel
wait 0.5
ad close
press Selectweather
frames 2
press openLevelPanel
frames 2
press selectLevel )" +
           std::to_string(n) + R"(
frames 2
press loadSelectedLevel
frames 5
ad close
wait 8
)";
}

}  // namespace testing_support
