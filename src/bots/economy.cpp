/*
 * Records the coin balance over time while a Demo plays a campaign on an empty in-memory store. A
 * trace listener adds a point at each write of the coin key, so it is registered before the demo
 * boots the game.
 */
#include "bots/economy.h"

#include <memory>
#include <sstream>

#include "app/game_app.h"
#include "bots/demo.h"
#include "game/saved_keys.h"
#include "platform/engine/memory_store.h"

namespace bots {

std::optional<double> CoinCurve::reached(int coins) const {
    // Points are in time order, so the first match is the earliest. With 0, 150 and 450 coins,
    // asking for 300 returns the time of the 450 point.
    for (const auto& p : points)
        if (p.coins >= coins) return p.seconds;
    return std::nullopt;
}

CoinCurve playCampaign(bool claimReward, int levels) {
    CoinCurve curve;
    curve.reward = claimReward;
    curve.points.push_back({0.0, 0});
    app::GameApp game(std::make_unique<engine::MemoryStore>());
    auto& e = game.engine();
    e.trace().listen([&](std::string_view kind, const nlohmann::json& f) {
        if (kind == "store" && f.value("key", "") == game::keys::coin_collect)
            curve.points.push_back({e.realtimeSinceStartup(), f.value("value", 0)});
    });
    std::ostringstream account, reason;
    Demo::Options options;
    options.claimReward = claimReward;
    options.campaignTo = levels;
    Demo demo(game, account, reason, options);
    curve.completed = demo.run() == 0;
    // Carries the curve to the end of the run, even if the balance last changed much earlier.
    curve.points.push_back({e.realtimeSinceStartup(), e.getInt(game::keys::coin_collect)});
    return curve;
}

}  // namespace bots
