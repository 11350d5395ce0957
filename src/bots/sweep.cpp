#include "bots/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "app/game_app.h"
#include "game/saved_keys.h"
#include "level/level_manager.h"
#include "platform/engine/debug.h"
#include "platform/engine/memory_store.h"
#include "platform/vehicle/car_controller.h"
#include "runner/scene_query.h"
#include "scenes/level_plan.h"

namespace bots {
namespace {

// The autopilot aims this far ahead on the level's driving line and holds this speed.
constexpr float kLookAhead = 8.0f;
constexpr float kCruise = 14.0f;
constexpr float kSteerGain = 4.0f;
// Buttons: no tap for a wanted steer below the dead zone; the steer owed (steer-seconds) before a tap.
constexpr float kButtonDeadZone = 0.05f;
constexpr float kButtonSlack = 0.01f;
constexpr float kButtonDecay = 4.0f;
// How fast a hand tilts the phone or turns the wheel, in full steers per second.
constexpr float kTiltRate = 3.0f;
constexpr float kWheelRate = 2.0f;

// The controls a scheme gives the player on the level as it is on screen now: both pedals always;
// steering by the scheme's own means, and none where the level hides it (tilting needs no control).
class SchemeControls {
public:
    explicit SchemeControls(Scheme scheme) : scheme_(scheme) {}

    // The steer the scheme produces this frame when the driver wants `wanted`.
    float steer(float wanted, bool steeringShown, float dt) {
        if (scheme_ != Scheme::Tilt && !steeringShown) return steer_ = 0.0f;
        switch (scheme_) {
            case Scheme::Buttons: {
                // Taps: a side is held while the steer so far falls short of the wanted one, so that on
                // average the bus gets the steer it needs; let go, the steer falls back as on the terminal.
                owed_ += (wanted - steer_) * dt;
                const bool hold = std::abs(wanted) > kButtonDeadZone && owed_ * wanted > 0.0f &&
                                  std::abs(owed_) > kButtonSlack;
                steer_ = hold ? std::copysign(1.0f, wanted) : toward(steer_, 0.0f, kButtonDecay * dt);
                if (std::abs(wanted) <= kButtonDeadZone) owed_ = 0.0f;
                break;
            }
            case Scheme::Tilt:
                steer_ = toward(steer_, wanted, kTiltRate * dt);
                break;
            case Scheme::Wheel:
                steer_ = toward(steer_, wanted, kWheelRate * dt);
                break;
        }
        return steer_;
    }

private:
    static float toward(float from, float to, float step) {
        return std::abs(to - from) <= step ? to : from + std::copysign(step, to - from);
    }
    Scheme scheme_;
    float steer_ = 0.0f;
    float owed_ = 0.0f;
};

// Follows the level's driving line: aims a fixed distance ahead of the bus, pedals to a steady speed.
class Autopilot {
public:
    Autopilot(const engine::SceneObject& levelRoot, int level) {
        for (const auto& p : scenes::planLevel(level).drivingLine)
            line_.push_back(levelRoot.position() + levelRoot.rotation() * p);
    }

    // The wanted steer (-1..1) and pedal (-1, 0, 1) for the bus as it stands.
    void aim(const vehicle::CarController& car, float& steer, float& pedal) {
        const auto& bus = *car.gameObject();
        const glm::vec3 p = bus.position(), f = bus.forward();
        while (next_ + 1 < line_.size()) {
            glm::vec3 d = line_[next_] - p;
            if (glm::dot(d, f) > 0.0f && std::hypot(d.x, d.z) >= kLookAhead) break;
            ++next_;
        }
        const glm::vec3 d = line_[next_] - p;
        float error = std::remainder(std::atan2(d.x, d.z) - std::atan2(f.x, f.z), 6.2831853f);
        steer = std::clamp(error * kSteerGain, -1.0f, 1.0f);
        pedal = car.speed() < kCruise ? 1.0f : 0.0f;
    }

private:
    std::vector<glm::vec3> line_;
    size_t next_ = 0;
};

std::string_view schemeKey(Scheme s) {
    switch (s) {
        case Scheme::Buttons:
            return game::keys::btns;
        case Scheme::Tilt:
            return game::keys::tilt;
        case Scheme::Wheel:
            return game::keys::steering;
    }
    return game::keys::btns;
}

}  // namespace

const char* schemeName(Scheme s) {
    switch (s) {
        case Scheme::Buttons:
            return "buttons";
        case Scheme::Tilt:
            return "tilt";
        case Scheme::Wheel:
            return "wheel";
    }
    return "?";
}

SweepDrive sweepDrive(int level, Scheme scheme, int bus, const SweepOptions& options) {
    SweepDrive out{level, scheme, bus};
    app::GameApp game(std::make_unique<engine::MemoryStore>());
    auto& e = game.engine();
    const double step = 1.0 / options.fps;
    bool finishLine = false;
    engine::ScopedLogSink sink([&](engine::LogLevel, std::string_view text) {
        if (text == "Finsish") finishLine = true;
    });
    // The save a player has when the level starts: the level and bus chosen in the menu, the scheme chosen
    // on the level's panel.
    e.setInt(game::keys::levelNumber, level);
    e.setInt(game::keys::CurrentPlayer, bus);
    for (Scheme s : {Scheme::Tilt, Scheme::Buttons, Scheme::Wheel})
        e.setInt(schemeKey(s), s == scheme ? 1 : 0);
    e.scenes().loadImmediately("GamePlay");

    runner::SceneQuery scene(e);
    auto runUntil = [&](const std::function<bool()>& done, double seconds,
                        const std::function<void()>& each) {
        for (long i = 0, n = std::lround(seconds / step); i < n && !done(); ++i) {
            if (each) each();
            game.tick(step);
        }
        return done();
    };
    auto pressNow = [&](const char* op) {
        if (!runUntil([&] { return scene.pressable(op) != nullptr; }, 5.0, {})) return false;
        e.input().press(op);
        game.tick(step);
        return true;
    };
    auto* manager = game::LevelManager::instance.getOrNull();
    if (!manager || !runUntil([&] { return scene.active("EngineOff"); }, 5.0, {}) ||
        !pressNow("StartEngine") || !pressNow("StartBus"))
        return out;
    auto* car = manager->player->getComponent<vehicle::CarController>().getOrNull();
    if (!car) return out;

    Autopilot pilot(*manager->levels.at(static_cast<size_t>(level - 1)), level);
    SchemeControls controls(scheme);
    const double started = e.time();
    auto ended = [&] { return finishLine || scene.active("levelFailMenu"); };
    runUntil(ended, options.limitSeconds, [&] {
        // Steering follows the scheme's on-screen controls, as the front-ends do.
        const bool shown = scheme == Scheme::Buttons ? scene.active("LeftBtn") || scene.active("RightBtn")
                           : scheme == Scheme::Wheel ? scene.active("SterrWheel")
                                                     : true;
        float wanted = 0.0f, pedal = 0.0f;
        pilot.aim(*car, wanted, pedal);
        car->setInput(pedal, controls.steer(wanted, shown, static_cast<float>(step)));
    });
    out.seconds = e.time() - started;
    out.hits = manager->collisionCount;
    if (finishLine) out.finished = runUntil([&] { return scene.active("levelCompleteMenu"); }, 5.0, {});
    return out;
}

std::vector<SweepDrive> sweep(const SweepOptions& options, const std::function<void(size_t, size_t)>& done) {
    std::vector<int> levels = options.levels;
    if (levels.empty())
        for (int n = 1; n <= scenes::kLevelCount; ++n) levels.push_back(n);
    const size_t total = levels.size() * options.schemes.size() * options.buses.size();
    std::vector<SweepDrive> out;
    out.reserve(total);
    for (int n : levels)
        for (Scheme s : options.schemes)
            for (int b : options.buses) {
                out.push_back(sweepDrive(n, s, b, options));
                if (done) done(out.size(), total);
            }
    return out;
}

void writeTable(std::ostream& out, const std::vector<SweepDrive>& drives) {
    char line[128];
    std::snprintf(line, sizeof line, "%5s  %-7s  %3s  %-8s  %8s  %4s\n", "level", "scheme", "bus", "finished",
                  "time (s)", "hits");
    out << line;
    for (const auto& d : drives) {
        std::snprintf(line, sizeof line, "%5d  %-7s  %3d  %-8s  %8.2f  %4d\n", d.level, schemeName(d.scheme),
                      d.bus, d.finished ? "yes" : "no", d.seconds, d.hits);
        out << line;
    }
}

void writeCsv(std::ostream& out, const std::vector<SweepDrive>& drives) {
    out << "level,scheme,bus,finished,time,hits\n";
    char line[128];
    for (const auto& d : drives) {
        std::snprintf(line, sizeof line, "%d,%s,%d,%d,%.3f,%d\n", d.level, schemeName(d.scheme), d.bus,
                      d.finished ? 1 : 0, d.seconds, d.hits);
        out << line;
    }
}

bool parseSchemes(const std::string& text, std::vector<Scheme>& out, std::string& error) {
    out.clear();
    std::stringstream in(text);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (name == "all") {
            out = {Scheme::Buttons, Scheme::Tilt, Scheme::Wheel};
            continue;
        }
        bool known = false;
        for (Scheme s : {Scheme::Buttons, Scheme::Tilt, Scheme::Wheel})
            if (name == schemeName(s)) {
                if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
                known = true;
            }
        if (!known) {
            error = "unknown scheme '" + name + "' (buttons, tilt, wheel or all)";
            return false;
        }
    }
    if (out.empty()) error = "no scheme given";
    return !out.empty();
}

bool parseRange(const std::string& text, int lo, int hi, std::vector<int>& out, std::string& error) {
    out.clear();
    std::stringstream in(text);
    std::string part;
    auto number = [&](const std::string& s, int& v) {
        if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::stoi(s);
        return v >= lo && v <= hi;
    };
    while (std::getline(in, part, ',')) {
        auto dash = part.find('-');
        int a = 0, b = 0;
        bool ok = dash == std::string::npos
                      ? number(part, a) && number(part, b = a)
                      : number(part.substr(0, dash), a) && number(part.substr(dash + 1), b);
        if (!ok || a > b) {
            error = "'" + part + "' is not a number or range within " + std::to_string(lo) + "-" +
                    std::to_string(hi);
            return false;
        }
        for (int v = a; v <= b; ++v)
            if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    if (out.empty()) error = "empty list";
    return !out.empty();
}

}  // namespace bots
