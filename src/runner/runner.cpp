/*
 * Turns script commands into calls on the live game and its engine, advances the game at a fixed
 * step and writes the results as trace lines. Booting comes before any command: it hooks the debug
 * log and tells the trace where to end before the game opens its first scene. Commands then go
 * through one dispatcher. Game time passes just in those that run frames, where the held drive
 * input is applied before each tick and a quit is noticed after it. The describe functions gather
 * fields, and the dispatcher writes them out.
 */
#include "runner/runner.h"

#include <cmath>
#include <type_traits>

#include "level/bus_state.h"
#include "level/level_manager.h"
#include "level/player_collision.h"
#include "platform/engine/animator.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/debug.h"
#include "platform/engine/image.h"
#include "platform/engine/light.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/text.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/driving_camera.h"
#include "platform/vehicle/mobile_control_type.h"
#include "runner/scene_query.h"

namespace runner {
namespace {

// Three decimals, and never "-0.0": a trace is read by people and compared by scripts.
double round3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    // Negative zero compares equal to zero, so this replaces it with the positive one: -0.0004
    // scales to -0.4, rounds to -0.0 and comes out as 0.0.
    return r == 0.0 ? 0.0 : r;
}
nlohmann::json vec(glm::vec3 v) {
    return {round3(v.x), round3(v.y), round3(v.z)};
}
nlohmann::json colour(glm::vec4 c) {
    return {round3(c.r), round3(c.g), round3(c.b), round3(c.a)};
}

}  // namespace

Runner::Runner(app::GameApp& game, std::FILE* out, Options options)
    : game_(game), writer_(game.engine(), out), options_(options) {
    // A null `out` leaves the writer unattached, but the write calls in this class are still made,
    // so callers need no check of their own.
    if (out) writer_.attach();
}

// The order matters. The log sink and the end marker are in place before the game boots, so
// messages logged while the first scene opens reach the trace, and the store notices come ahead of
// them.
void Runner::boot() {
    sink_.emplace([this](engine::LogLevel level, std::string_view text) {
        writer_.write("log",
                      {{"level", level == engine::LogLevel::Error ? "error" : "info"}, {"text", text}});
    });
    // From here on a quit request ends the run: frames() reads this flag after each tick. It is
    // set before the boot, so the first tick already honours it.
    endAtQuit_ = true;
    writer_.endAt("quit");
    for (const auto& notice : options_.storeNotices)
        writer_.write("log", {{"level", "error"}, {"text", notice}});
    game_.boot();
}

void Runner::run(const std::vector<Command>& commands) {
    boot();
    for (const auto& c : commands) {
        // A quit can happen in the middle of a command's frames. That command stops by itself, and
        // this check drops the ones after it, including those that would run no frames.
        if (ended_) break;
        execute(c.action);
    }
    // Stops tracing the debug log once the script is done. A caller that uses boot() and execute()
    // directly keeps the sink for as long as the runner lives.
    sink_.reset();
}

// Without a car controller this does nothing, but throttle_ and steer_ keep their values, so a car
// that appears later gets them at the next frame.
void Runner::applyDrive() {
    if (auto* car = game::bus::controllerOrNull())
        car->setInput(static_cast<float>(throttle_), static_cast<float>(steer_));
}

// Runs up to `n` ticks; zero or less runs none. Once ended_ is set it stays set, so later calls
// return without ticking.
void Runner::frames(int64_t n) {
    const double step = 1.0 / options_.fps;
    for (int64_t i = 0; i < n && !ended_; ++i) {
        // Repeated before each tick because a drive command holds until the next one, even when
        // the scene, and the car with it, changes in between.
        applyDrive();
        game_.tick(step);
        // Read after the tick, so the frame in which the game quits is still played whole.
        ended_ = endAtQuit_ && game_.engine().app().quitRequested();
    }
}

// A path that leads nowhere, or to an object with no button, still reaches the engine's tap, with
// an unset reference.
void Runner::tap(const std::string& path) {
    engine::Ref<engine::Button> button;
    if (auto object = SceneQuery(game_.engine()).resolvePath(path))
        button = object->getComponent<engine::Button>();
    game_.engine().input().tap(button);
}

namespace {

// Below an object known to be active in the hierarchy: an inactive object hides its whole subtree.
engine::Ref<engine::SceneObject> firstActiveTagged(const engine::SceneObject& o, const std::string& tag) {
    // Depth first, with each child tested before its own children: a match deep under the first
    // child wins over a match at the second child itself.
    for (const auto& c : o.children()) {
        if (!c->activeSelf()) continue;
        if (c->tag() == tag) return engine::Ref<engine::SceneObject>(c);
        if (auto found = firstActiveTagged(*c, tag)) return found;
    }
    return {};
}

}  // namespace

engine::Ref<engine::SceneObject> Runner::findTagged(const std::string& tag) const {
    engine::Ref<engine::SceneObject> found;
    // Null before the first probe is made. No root compares equal to null, so nothing is skipped
    // then.
    const engine::SceneObject* holder = probeHolder_.getOrNull();
    game_.engine().scenes().forEachRoot([&](engine::SceneObject& root) {
        // The walk over the roots is not cut short by this callback, so `found` turns the visits
        // after the first match into no-ops.
        if (found || &root == holder || !root.activeSelf()) return;
        found = root.tag() == tag ? engine::Ref<engine::SceneObject>(root.shared_from_this())
                                  : firstActiveTagged(root, tag);
    });
    return found;
}

// Feeds the physics a contact between the bus's trigger and an object with the tag, without moving
// either. The target is a live object of the scene if there is one, else a probe made for that
// tag.
void Runner::contact(const std::string& tag) {
    auto& e = game_.engine();
    auto manager = game::LevelManager::instance.getOrNull();
    auto collision = game::PlayerCollision::instance.getOrNull();
    engine::Ref<engine::BoxCollider> busTrigger;
    if (manager && manager->player && collision && collision->Bus_Body_Trigger)
        busTrigger = collision->Bus_Body_Trigger->getComponent<engine::BoxCollider>();
    // Without a player, or without a trigger collider on the bus, there is nothing to touch with.
    // The trace gets a line with `ok` false and a null object, and the run goes on.
    if (!busTrigger) {
        writer_.write("contact", {{"tag", tag}, {"object", nullptr}, {"ok", false}});
        return;
    }
    auto target = findTagged(tag);
    if (!target) {
        // No such object in play: the probe with that tag, under a parent that carries an animator. The
        // probes sit under one root of their own, which the search skips, so a script with ever new tags
        // costs the same for each contact.
        auto& probe = probes_[tag];
        // A probe is reused while it is alive and active. An entry left over from an earlier scene
        // fails this test and is built again under the same tag.
        if (!probe || !probe->activeInHierarchy()) {
            if (!probeHolder_) probeHolder_ = e.scenes().active().root("ContactProbes");
            auto parent = probeHolder_->addChild("ContactProbe");
            parent->addComponent<engine::Animator>()->enabled = false;
            probe = parent->addChild("Probe:" + tag);
            probe->setTag(tag);
        }
        target = probe;
    }
    // An existing collider is used as it is. One added here stays on the object, so a second
    // contact with the same target finds it and adds no other.
    auto collider = target->getComponent<engine::BoxCollider>();
    if (!collider) {
        collider = target->addComponent<engine::BoxCollider>();
        collider->setTrigger(true);
        collider->enabled = false;  // only this contact, never a geometric one
    }
    e.physics().injectContact(busTrigger, collider);
    writer_.write("contact", {{"tag", tag}, {"object", target->name()}, {"ok", true}});
}

// The branch is picked at compile time from the action's type. There is no final else: a new
// command type without a branch would compile and do nothing.
void Runner::execute(const Action& action) {
    auto& e = game_.engine();
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, cmd::Wait>) {
                // Rounds to the nearest whole frame: at 60 frames a second, 0.5 s gives 30 frames,
                // 0.01 s (0.6 of a frame) gives 1, and 0.008 s (0.48) gives none.
                frames(std::llround(c.seconds * options_.fps));
            } else if constexpr (std::is_same_v<T, cmd::Frames>) {
                frames(c.n);
            } else if constexpr (std::is_same_v<T, cmd::Press>) {
                e.input().press(c.op, c.arg ? std::optional<int>(*c.arg) : std::nullopt);
            } else if constexpr (std::is_same_v<T, cmd::Tap>) {
                tap(c.path);
            } else if constexpr (std::is_same_v<T, cmd::Contact>) {
                contact(c.tag);
            } else if constexpr (std::is_same_v<T, cmd::Drive>) {
                // Stored as well as applied: frames() sends the same pair again before each tick
                // until another drive command replaces it.
                throttle_ = c.throttle;
                steer_ = c.steer;
                applyDrive();
            } else if constexpr (std::is_same_v<T, cmd::Set>) {
                e.setInt(c.key, c.value);
            } else if constexpr (std::is_same_v<T, cmd::Network>) {
                e.app().setInternetReachable(c.on);
            } else if constexpr (std::is_same_v<T, cmd::AdsFill>) {
                game_.ads().setFill(c.on);
            } else if constexpr (std::is_same_v<T, cmd::AdsDelay>) {
                game_.ads().setLoadLatency(c.seconds);
            } else if constexpr (std::is_same_v<T, cmd::AdsPresent>) {
                game_.ads().setPresentationOk(c.ok);
            } else if constexpr (std::is_same_v<T, cmd::Analytics>) {
                game_.analytics().setReady(c.ready);
            } else if constexpr (std::is_same_v<T, cmd::AdClose>) {
                game_.ads().closeTop();
            } else if constexpr (std::is_same_v<T, cmd::AdReward>) {
                game_.ads().earnReward();
            } else if constexpr (std::is_same_v<T, cmd::AppState>) {
                game_.ads().setAppState(c.background ? adsdk::AppState::Background
                                                     : adsdk::AppState::Foreground);
            } else if constexpr (std::is_same_v<T, cmd::Show>) {
                writer_.write("object", describeObject(c.name));
            } else if constexpr (std::is_same_v<T, cmd::Store>) {
                writer_.write("store_dump", describeStore());
            } else if constexpr (std::is_same_v<T, cmd::State>) {
                writer_.write("state", describeState());
            }
        },
        action);
}

nlohmann::json Runner::describeObject(const std::string& path) const {
    auto object = SceneQuery(game_.engine()).resolvePath(path);
    nlohmann::json j;
    // The path as the script wrote it, not the object's own name, so the line can be matched to
    // its command.
    j["name"] = path;
    j["exists"] = object.alive();
    // A missing object yields just `name` and `exists`. The fields below need a live object.
    if (!object) return j;
    const auto& o = *object;
    j["active"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["position"] = vec(o.position());
    j["rotation"] = vec(o.eulerAngles());
    // From here on a field appears only if the object has the component, so an absent key means no
    // such component, not a false value.
    if (auto t = o.getComponent<engine::Text>()) j["text"] = t->text;
    if (auto rb = o.getComponent<engine::Rigidbody>()) j["kinematic"] = rb->isKinematic;
    if (auto im = o.getComponent<engine::Image>()) j["imageEnabled"] = im->enabled;
    if (auto mr = o.getComponent<engine::MeshRenderer>()) j["rendererEnabled"] = mr->enabled;
    if (auto bc = o.getComponent<engine::BoxCollider>()) {
        j["colliderEnabled"] = static_cast<bool>(bc->enabled);
        j["isTrigger"] = bc->isTrigger();
    }
    if (auto an = o.getComponent<engine::Animator>()) {
        j["animatorEnabled"] = an->enabled;
        j["animState"] = an->state;
    }
    if (auto cam = o.getComponent<vehicle::DrivingCamera>()) j["orbit"] = cam->orbit;
    if (auto car = o.getComponent<vehicle::CarController>()) {
        j["idleVolume"] = round3(car->idleVolume);
        j["maxVolume"] = round3(car->maxVolume);
    }
    if (auto l = o.getComponent<engine::Light>()) j["lightColor"] = colour(l->color);
    return j;
}

nlohmann::json Runner::describeState() {
    auto& e = game_.engine();
    // Taken once, as an optional; with no ad up the field is written as null, so the key is there
    // in both cases.
    auto onScreen = game_.ads().onScreen();
    return {{"scene", e.scenes().activeName()},
            {"timeScale", e.timeScale()},
            {"volume", e.volume()},
            {"controlType", vehicle::controlTypeName(vehicle::mobileControlType())},
            {"sky", e.render().sky()},
            {"ambient", colour(e.render().ambient())},
            {"network", e.app().internetReachable()},
            {"adOnScreen", onScreen ? nlohmann::json(adsdk::traceName(*onScreen)) : nlohmann::json(nullptr)}};
}

nlohmann::json Runner::describeStore() {
    // Starts as an empty object because a default JSON value is null: an empty store then dumps as
    // {} and readers can rely on the type.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [k, v] : game_.engine().store().all()) values[k] = v;
    return {{"values", values}};
}

}  // namespace runner
