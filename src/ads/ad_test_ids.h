#pragma once
// The ad network's published test unit ids: they always fill and never pay, so a test build can show
// every placement without touching the live units.
#include <string_view>

namespace game::test_ids {

/// Interstitial test unit.
inline constexpr std::string_view interstitial = "ca-app-pub-3940256099942544/1033173712";
/// Banner test unit, used by the small and the large placements alike.
inline constexpr std::string_view banner = "ca-app-pub-3940256099942544/6300978111";
/// Rewarded test unit.
inline constexpr std::string_view rewarded = "ca-app-pub-3940256099942544/5224354917";
/// App-open test unit.
inline constexpr std::string_view appOpen = "ca-app-pub-3940256099942544/9257395921";

}  // namespace game::test_ids
