#pragma once
// The game's one name, as the splash, the menu title, the terminal's status bar and the page's title say it.

namespace game {

/// The name a player sees.
inline constexpr const char* kGameName = "City Bus Driver";

}  // namespace game
