#pragma once
// The coins a new player has over play time: a first launch played as the demo plays, level after level.
#include <array>
#include <optional>
#include <vector>

namespace bots {

/// The bus prices of the garage (the first bus is free).
inline constexpr std::array<int, 3> kBusPrices{2000, 3000, 4000};

/// The coin balance over one campaign.
struct CoinCurve {
    struct Point {
        double seconds = 0.0;  ///< real time since launch
        int coins = 0;
    };
    bool reward = false;        ///< whether the menu's coin reward was claimed
    bool completed = false;     ///< every level of the campaign was finished
    std::vector<Point> points;  ///< the balance after each change, from 0 at launch

    /// When the balance first reached `coins`, if it did.
    [[nodiscard]] std::optional<double> reached(int coins) const;
};

/// Plays a first launch through levels 1..levels with the first bus, claiming the reward or not.
[[nodiscard]] CoinCurve playCampaign(bool claimReward, int levels);

}  // namespace bots
