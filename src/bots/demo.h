#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_app.h"

namespace bots {

/// A bot that plays one app run as a player would, headless and at a fixed frame step: from the splash
/// through the menu (reward, garage, mode, weather, level 1), drives level 1 to the finish, goes on to
/// level 2 and back home. It closes every full-screen ad that comes up before it goes on, and writes one
/// readable line per step.
class Demo {
public:
    /// How the bot plays.
    struct Options {
        int fps = 60;  ///< frames per second of the fixed step
        /// Called after every frame (a front-end shows it); returning false ends the demo early.
        std::function<bool()> afterFrame;
        bool claimReward = true;  ///< claim the menu's coin reward, else close its panel
        /// 0: the demo's route; n: a campaign instead, levels 1 to n one after the other with Next, ending
        /// at the last complete menu.
        int campaignTo = 0;
    };

    /// The account goes to `out`, the reason for stopping early to `err`.
    Demo(app::GameApp& game, std::ostream& out, std::ostream& err, Options options);
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    /// Plays the whole route from a fresh app run: 0 when every step was done (or the watcher ended it),
    /// 1 when one was not (timed out or went wrong).
    int run();

private:
    struct PressResults;

    void play();
    void frame();
    void waitUntil(const std::function<bool()>& done, double seconds, const std::string& what);
    void press(const std::string& op, std::optional<int> arg = std::nullopt, double timeout = 15.0);
    void waitForLevel(int n);
    void driveToFinish(int n);
    void startLevel();
    void steer();
    void say(const std::string& line);
    [[nodiscard]] std::string levelLook() const;
    [[nodiscard]] int coins() const;
    [[nodiscard]] std::string shownBus() const;

    app::GameApp& game_;
    std::ostream& out_;
    std::ostream& err_;
    Options options_;
    std::shared_ptr<PressResults> results_;
    double adSeenAt_ = -1.0;
    bool driving_ = false;
    std::vector<glm::vec3> line_;  // the level's driving line, in world space
    size_t lineIndex_ = 0;
};

}  // namespace bots
