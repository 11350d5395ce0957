#pragma once
// The one list of keys persisted in the settings store. Every reader and writer goes through these.
#include <string>
#include <string_view>

namespace game::keys {

/// Level to play, numbered from 1 (0 = none chosen yet).
inline constexpr std::string_view levelNumber = "levelNumber";
/// Bus to drive: its garage position, counted from 0.
inline constexpr std::string_view CurrentPlayer = "CurrentPlayer";
/// Progress: highest level number completed (the menu opens levels up to it + 1).
inline constexpr std::string_view LevelPlayed = "LevelPlayed";
/// Coin balance.
inline constexpr std::string_view coin_collect = "coin_collect";
/// 1 once the one-time coin reward has been taken.
inline constexpr std::string_view Reward = "Reward";
/// 1 sound on, 0 sound muted.
inline constexpr std::string_view Sound = "Sound";
/// Control-scheme flag: on-screen buttons (exactly one of btns/tilt/steering is 1).
inline constexpr std::string_view btns = "btns";
/// Control-scheme flag: tilting the device.
inline constexpr std::string_view tilt = "tilt";
/// Control-scheme flag: on-screen steering wheel.
inline constexpr std::string_view steering = "steering";
/// 1 once the app-open ad manager has started at least once.
inline constexpr std::string_view firstTime = "firstTime";

/// Ownership flag key of a bus (1 owned): "Player" + (busIndex + 1), e.g. "Player10" for index 9.
[[nodiscard]] inline std::string playerKey(int busIndex) {
    return "Player" + std::to_string(busIndex + 1);
}

}  // namespace game::keys
