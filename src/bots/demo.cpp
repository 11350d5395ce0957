/*
 * Plays the game one fixed step at a time, with frame() as the single place where ads are closed,
 * the bus is steered and the engine ticks. waitUntil() repeats frame() until a condition holds,
 * and press() builds on it: it waits for a usable button, queues the press and reads the verdict
 * that the input listener left in results_. play() chains these into a route, so its steps must
 * follow the order in which the screens open. A failed step or a stop by the viewer travels up as
 * an exception, which run() turns into an exit code.
 */
#include "bots/demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "game/saved_keys.h"
#include "level/bus_state.h"
#include "level/level_manager.h"
#include "platform/vehicle/car_controller.h"
#include "runner/scene_query.h"
#include "scenes/level_plan.h"

namespace bots {
namespace {

// A step that did not happen: the demo stops with this message.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The one watching ended the demo (afterFrame returned false).
struct Stopped {};

// How long a full-screen ad stays up before the bot closes it, as a person would glance at it.
constexpr double kAdGlance = 0.5;
// Driving: the speed the bot holds and how far ahead on the driving line it aims.
constexpr float kCruiseSpeed = 12.0f;
// Measured on the ground plane in steer(). A shorter distance follows the line more tightly but
// makes the steering react more sharply to small offsets.
constexpr float kLookAhead = 9.0f;

std::string adName(adsdk::Format f) {
    switch (f) {
        case adsdk::Format::Interstitial:
            return "an interstitial";
        case adsdk::Format::Rewarded:
            return "a rewarded";
        case adsdk::Format::AppOpen:
            return "an app-open";
        case adsdk::Format::Banner:
            return "a banner";
    }
    return "an";
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

}  // namespace

// Whether each press the bot made was taken by a button. Held by the input queue's listener weakly, so
// the demo may end before the app.
struct Demo::PressResults {
    // Counts verdicts, taken or refused alike. press() compares it before and after a frame to
    // tell a fresh verdict from the one lastOk still holds from an earlier press.
    int delivered = 0;
    bool lastOk = false;
};

Demo::Demo(app::GameApp& game, std::ostream& out, std::ostream& err, Options options)
    : game_(game), out_(out), err_(err), options_(options), results_(std::make_shared<PressResults>()) {
    std::weak_ptr<PressResults> weak = results_;
    game_.engine().input().onResult([weak](const engine::InputQueue::Press&, bool ok) {
        if (auto r = weak.lock()) {
            ++r->delivered;
            r->lastOk = ok;
        }
    });
}

Demo::~Demo() = default;

// A stop by the viewer counts as success and returns 0. Exceptions other than these two are not
// caught here and reach the caller.
int Demo::run() {
    try {
        play();
        return 0;
    } catch (const StepFailed& e) {
        err_ << "busgame demo: " << e.what() << "\n";
        return 1;
    } catch (const Stopped&) {
        say("Stopped by the viewer");
        return 0;
    }
}

void Demo::say(const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%6.1f s] ", game_.engine().realtimeSinceStartup());
    out_ << stamp << line << "\n";
    out_.flush();
}

// Looks through the four bus cards in order and takes the first active one. A card without a text
// is named by its position counted from 1, so index 2 gives "bus 3".
std::string Demo::shownBus() const {
    runner::SceneQuery scene(game_.engine());
    for (int i = 0; i < 4; ++i) {
        auto card = game_.engine().scenes().findActive("BusSpecs[" + std::to_string(i) + "]");
        if (!card) continue;
        const auto* name = runner::SceneQuery::firstText(*card);
        return name ? name->text : "bus " + std::to_string(i + 1);
    }
    return "no bus";
}

int Demo::coins() const {
    return game_.engine().getInt(game::keys::coin_collect);
}

// The ad is handled before the tick, and steering comes before it too, so that the tick already
// runs with the new driving input. The viewer's callback comes last and sees the finished frame.
void Demo::frame() {
    auto& ads = game_.ads();
    const double now = game_.engine().realtimeSinceStartup();
    if (auto format = ads.onScreen()) {
        // A negative value means that no ad is being timed. The clock starts on the first frame
        // that finds an ad on screen, so at 60 frames per second the ad stays up for about 30
        // frames.
        if (adSeenAt_ < 0.0) adSeenAt_ = now;
        if (now - adSeenAt_ >= kAdGlance) {
            say("Closed " + adName(*format) + " ad");
            ads.closeTop();
            // Closing one ad can leave another on screen. That one gets its own full glance,
            // starting now, instead of being closed on the next frame.
            adSeenAt_ = ads.onScreen() ? now : -1.0;
        }
    } else {
        adSeenAt_ = -1.0;
    }
    if (driving_) steer();
    game_.tick(1.0 / options_.fps);
    if (options_.afterFrame && !options_.afterFrame()) throw Stopped{};
}

// The time limit is turned into a number of frames, rounded up: 5 seconds at 60 frames per second
// allow 300. The condition is tested before each frame and once more after the last, so a limit of
// 0 still succeeds if it already holds. Otherwise StepFailed ends the demo, naming what it waited
// for.
void Demo::waitUntil(const std::function<bool()>& done, double seconds, const std::string& what) {
    const auto frames = static_cast<long>(std::ceil(seconds * options_.fps));
    for (long i = 0; i < frames; ++i) {
        if (done()) return;
        frame();
    }
    if (done()) return;
    throw StepFailed("timed out after " + bots::seconds(seconds) + " waiting for " + what);
}

void Demo::press(const std::string& op, std::optional<int> arg, double timeout) {
    runner::SceneQuery scene(game_.engine());
    std::string name = arg ? op + " " + std::to_string(*arg) : op;
    const double deadline = game_.engine().realtimeSinceStartup() + timeout;
    // A press can be refused when an ad comes up in the same frame: then wait for the button again.
    while (true) {
        // All attempts share one deadline, so a button that keeps refusing cannot extend the wait.
        // Once the time is used up, the max below passes 0 and the condition is tested one last
        // time.
        double left = deadline - game_.engine().realtimeSinceStartup();
        waitUntil([&] { return !game_.ads().onScreen() && scene.pressable(op, arg) != nullptr; },
                  std::max(left, 0.0), "the button " + name);
        // The press is only queued here and gets its verdict during the frame that follows. The
        // count must therefore be read before that frame runs.
        int before = results_->delivered;
        game_.engine().input().press(op, arg);
        frame();
        if (results_->delivered > before && results_->lastOk) return;
        if (game_.engine().realtimeSinceStartup() >= deadline)
            throw StepFailed("the button " + name + " took no press");
    }
}

// The night light decides first: without it the level is reported as day, even if rain is active.
std::string Demo::levelLook() const {
    runner::SceneQuery scene(game_.engine());
    if (!scene.active("nightlight")) return "day";
    return scene.active("Rain") ? "night, rain" : "night, dry";
}

void Demo::waitForLevel(int n) {
    runner::SceneQuery scene(game_.engine());
    // The level is ready for the player once its flow controller shows the engine-off state.
    waitUntil(
        [&] {
            // The level number is compared as well, because the manager of the previous level may
            // still be alive while the next one loads.
            auto* manager = game::LevelManager::instance.getOrNull();
            return manager && manager->levelNumber == n && scene.active("EngineOff");
        },
        40.0, "level " + std::to_string(n) + " to load");
    say("Level " + std::to_string(n) + " loaded (" + levelLook() + ")");
}

// Runs before every tick while driving_ is set. It does nothing when there is no bus or no line to
// follow.
void Demo::steer() {
    auto* car = game::bus::controllerOrNull();
    if (!car || line_.empty()) return;
    auto bus = car->gameObject();
    glm::vec3 p = bus->position(), f = bus->forward();
    // Aim at the first point of the driving line at least the look-ahead distance in front of the bus.
    while (lineIndex_ + 1 < line_.size()) {
        // Skips points that are behind the bus or nearer than the look-ahead distance. The index
        // only moves forward, so a point once passed is never aimed at again, even where the line
        // comes back close to itself. The loop stops at the last point, which stays the target
        // until the level ends.
        glm::vec3 d = line_[lineIndex_] - p;
        if (glm::dot(d, f) > 0.0f && std::hypot(d.x, d.z) >= kLookAhead) break;
        ++lineIndex_;
    }
    glm::vec3 d = line_[lineIndex_] - p;
    float heading = std::atan2(f.x, f.z), wanted = std::atan2(d.x, d.z);
    // Wraps the difference into half a turn either way, so the bus takes the shorter turn. With a
    // heading of -3.0 and a wanted angle of 3.0 the plain difference is 6.0, which becomes about
    // -0.28.
    float error = std::remainder(wanted - heading, 6.2831853f);
    // Steering grows with the error and reaches full lock at a third of a radian, about 19
    // degrees; an error of 0.1 gives 0.3.
    float steer = std::clamp(error * 3.0f, -1.0f, 1.0f);
    // Either full throttle or none. The bus rolls without throttle until it drops below the cruise
    // speed again, and the bot never brakes.
    float throttle = car->speed() < kCruiseSpeed ? 1.0f : 0.0f;
    car->setInput(throttle, steer);
}

void Demo::driveToFinish(int n) {
    runner::SceneQuery scene(game_.engine());
    auto* manager = game::LevelManager::instance.getOrNull();
    if (!manager) throw StepFailed("no level in play");
    // The level's driving line, in the world space of its root.
    auto root = manager->levels.at(static_cast<size_t>(n - 1));
    // Any line left from the previous level is dropped. The planned points are relative to the
    // level's root, so each is rotated and then moved by it before being compared with the bus
    // position.
    line_.clear();
    for (const auto& point : scenes::planLevel(n).drivingLine)
        line_.push_back(root->position() + root->rotation() * point);
    lineIndex_ = 0;
    const double started = game_.engine().realtimeSinceStartup();
    driving_ = true;
    // Both endings stop the wait, so a failed level is noticed at once and not after the full 240
    // seconds. The fail menu is checked afterwards.
    waitUntil([&] { return scene.active("levelCompleteMenu") || scene.active("levelFailMenu"); }, 240.0,
              "level " + std::to_string(n) + " to end");
    driving_ = false;
    // The instance is looked up again because many frames have passed since the manager was
    // fetched above.
    const int hits = game::LevelManager::instance ? game::LevelManager::instance->collisionCount : 0;
    if (scene.active("levelFailMenu"))
        throw StepFailed("level " + std::to_string(n) + " failed after 3 hits");
    say("Level " + std::to_string(n) + " complete: " + std::to_string(coins()) + " coins, progress " +
        std::to_string(game_.engine().getInt(game::keys::LevelPlayed)) + " (" +
        seconds(game_.engine().realtimeSinceStartup() - started) + " of driving, " + std::to_string(hits) +
        (hits == 1 ? " hit)" : " hits)"));
}

// The engine has to be started before the belt. Each press waits for its own button, so the second
// one also waits for the game to offer it.
void Demo::startLevel() {
    runner::SceneQuery scene(game_.engine());
    // Level 3 opens the control-scheme panel: keep the buttons and close it.
    if (scene.active("SelectControls")) {
        press("selectBtns");
        press("Back");
        say("Kept the button controls");
    }
    press("StartEngine");
    say("Started the engine");
    press("StartBus");
    say("Fastened the seat belt; driving");
}

void Demo::play() {
    auto& engine = game_.engine();
    runner::SceneQuery scene(engine);
    game_.boot();
    say("Splash screen up");
    waitUntil([&] { return engine.scenes().activeName() == "MainMenu"; }, 30.0, "the menu");
    say("The menu opened");

    // A save file that has seen the reward claimed opens on the main screen instead.
    waitUntil([&] { return scene.pressable("GetCoins") || scene.active("MainPanel"); }, 10.0,
              "the reward panel");
    if (scene.active("MainPanel")) {
        say("The reward was claimed before: " + scene.text("coin_collect") + " coins");
    } else if (!options_.claimReward) {
        press("CloseRewardPanel");
        say("Closed the reward panel");
    } else {
        const int before = coins();
        press("GetCoins");
        // Waits for both the new balance and the closed panel, so that the amount reported is
        // final and the panel no longer covers the menu.
        waitUntil([&] { return coins() != before && !scene.active("RewardPanel"); }, 10.0, "the reward");
        say("Claimed the reward: " + std::to_string(coins() - before) + " coins (balance " +
            scene.text("coin_collect") + ")");
    }

    press("play");
    waitUntil([&] { return scene.active("TrainPanel"); }, 5.0, "the garage");
    say("Opened the garage: " + shownBus() + ", price " + scene.text("Text1"));
    press("SelectFirst");
    press("selectTrain");
    waitUntil([&] { return scene.active("GraphicsSelectionPanel"); }, 5.0, "the graphics screen");
    say("Picked the first bus");
    press("openModespanel");
    press("SelectMode");
    press("openModeWeatherPanel");
    waitUntil([&] { return scene.active("ModeWeatherPanel"); }, 5.0, "the weather screen");
    say("Chose the graphics and a mode");
    press("Selectweather");
    press("openLevelPanel");
    waitUntil([&] { return scene.active("LevelPanel"); }, 5.0, "the level screen");
    say("Chose the weather");
    press("selectLevel", 1);
    say("Selected level 1");
    press("loadSelectedLevel");
    say("Loading level 1");
    waitForLevel(1);

    startLevel();
    driveToFinish(1);
    // A campaign reuses level 1 from above and then repeats the same four steps for each further
    // level. With campaignTo at 1 the loop does not run at all.
    if (options_.campaignTo > 0) {
        for (int n = 2; n <= options_.campaignTo; ++n) {
            press("OnNextClick", std::nullopt, 20.0);
            waitForLevel(n);
            startLevel();
            driveToFinish(n);
        }
        say("Campaign finished");
        return;
    }

    press("OnNextClick", std::nullopt, 20.0);
    say("On to the next level");
    waitForLevel(2);
    press("OnPauseClick");
    waitUntil([&] { return scene.active("pauseMenu"); }, 5.0, "the pause menu");
    say("Paused level 2");
    press("OnHomeClick");
    // Entries count from 0, so levels[1] belongs to level 2. Its second child being inactive is
    // taken as the sign that it is unlocked. The child count is tested first so that child(1) is
    // asked for only when it exists.
    waitUntil(
        [&] {
            // Back in the menu once its level buttons were unlocked by the new progress.
            return engine.scenes().activeName() == "MainMenu" && scene.find("levels[1]") &&
                   scene.find("levels[1]")->childCount() > 1 &&
                   !scene.find("levels[1]")->child(1)->activeSelf();
        },
        20.0, "the menu with level 2 open");
    say("Back home: " + scene.text("coin_collect") + " coins, level 2 open");
    say("Demo finished");
}

}  // namespace bots
