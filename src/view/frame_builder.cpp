#include "view/frame_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "driving/character_move.h"
#include "driving/move.h"
#include "driving/players_cube.h"
#include "driving/rotate.h"
#include "game/saved_keys.h"
#include "level/level_manager.h"
#include "level/main_manager.h"
#include "level/player_collision.h"
#include "menu/main_menu_handler.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/engine/animator.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/text.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/mobile_control_type.h"
#include "scenes/level_plan.h"
#include "view/captions.h"

namespace view {
namespace {

// A level button's level as the level tables have it: night, and rain at night (the weather screen's
// choice changes neither).
void levelWeather(const engine::Button& b, bool& night, bool& rain) {
    if (b.op() != "selectLevel" || !b.arg()) return;
    night = game::LevelManager::isNightLevel(*b.arg());
    rain = night && !game::LevelManager::isDryNightLevel(*b.arg());
}

// The splash hands over to the menu this long after it starts.
constexpr double kSplashSeconds = 8.0;
// The menu waits this long before its level load begins; the level flow waits about this long.
constexpr double kMenuLoadWait = 5.8;
constexpr double kLevelLoadWait = 3.2;

// Keys handed out in order to buttons without a fixed key (letters with a fixed meaning are left out).
// The digits go first unless numbered buttons are on screen, where digits type a number.
constexpr std::string_view kDigits = "123456789";
constexpr std::string_view kLetters = "afijlnouxzACDEFGIJKLMNOPQRSTUVWXYZ";

// Highlights shown until a choice is made.
struct Hint {
    std::string_view object;
    std::string_view text;
};
constexpr Hint kHints[] = {
    {"modesglow", "> pick a mode <"},
    {"modesWeatherGlow", "> pick the weather <"},
};

engine::Button* buttonOf(const engine::SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<engine::Button*>(c.get())) return b;
    return nullptr;
}

const engine::Text* firstText(const engine::SceneObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    if (auto t = o.getComponent<engine::Text>().getOrNull()) return t;
    for (const auto& child : o.children())
        if (const auto* t = firstText(*child)) return t;
    return nullptr;
}

const engine::Text* findTitle(const engine::SceneObject& o) {
    for (const auto& child : o.children()) {
        if (!child->activeInHierarchy() || buttonOf(*child)) continue;
        if (child->name() == "Title")
            if (auto t = child->getComponent<engine::Text>().getOrNull()) return t;
        if (const auto* t = findTitle(*child)) return t;
    }
    return nullptr;
}

std::string_view titleOf(const engine::SceneObject& panel) {
    if (const auto* t = findTitle(panel)) return t->text;
    // A screen holding its dialogs is named after the one open.
    for (const auto& child : panel.children())
        if (child->activeInHierarchy() && !panelName(child->name()).empty()) return titleOf(*child);
    auto name = panelName(panel.name());
    return name.empty() ? std::string_view(panel.name()) : name;
}

bool isPanel(const engine::SceneObject& o) {
    if (!panelName(o.name()).empty()) return true;
    auto* parent = o.parent().getOrNull();
    if (!parent) return o.name() == "Splash";
    // Every screen of a scene's canvas is a panel.
    return parent->name() == "Canvas" && !parent->parent();
}

const engine::SceneObject* findActive(const engine::SceneObject& o, std::string_view name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (const auto& child : o.children())
        if (const auto* found = findActive(*child, name)) return found;
    return nullptr;
}

// The first object of that name active in the hierarchy, in search order. By string_view: a name longer
// than the small-string buffer would otherwise cost an allocation per question.
const engine::SceneObject* findActive(engine::Engine& engine, std::string_view name) {
    const engine::SceneObject* found = nullptr;
    engine.scenes().forEachRoot([&](engine::SceneObject& root) {
        if (!found) found = findActive(root, name);
    });
    return found;
}

bool active(engine::Engine& engine, std::string_view name) {
    return findActive(engine, name) != nullptr;
}

bool hasMover(const engine::SceneObject& o) {
    return o.getComponent<game::Move>() || o.getComponent<game::rotate>() ||
           o.getComponent<game::CharacterMove>() || o.getComponent<game::PlayersCube>();
}

glm::vec4 colourOf(Kind kind, bool night) {
    glm::vec4 c{1.0f};
    switch (kind) {
        case Kind::Road:
            c = {0.32f, 0.32f, 0.34f, 1.0f};
            break;
        case Kind::Obstacle:
            c = {0.85f, 0.2f, 0.15f, 1.0f};
            break;
        case Kind::FinishLine:
            c = {0.95f, 0.95f, 0.95f, 1.0f};
            break;
        case Kind::CutSceneTrigger:
            c = {0.95f, 0.8f, 0.2f, 0.5f};
            break;
        case Kind::AnimateTrigger:
            c = {0.95f, 0.6f, 0.2f, 0.5f};
            break;
        case Kind::Walker:
            c = {0.2f, 0.5f, 0.95f, 1.0f};
            break;
        case Kind::Barrier:
            c = {0.75f, 0.75f, 0.7f, 1.0f};
            break;
        case Kind::Scenery:
            c = {0.3f, 0.6f, 0.3f, 1.0f};
            break;
        case Kind::Mover:
            c = {0.6f, 0.4f, 0.8f, 1.0f};
            break;
        case Kind::Bus:
            c = {0.98f, 0.75f, 0.1f, 1.0f};
            break;
    }
    if (night) c = {c.r * 0.45f, c.g * 0.45f, c.b * 0.55f, c.a};
    return c;
}

Camera cameraOf(engine::Engine& engine, int bus) {
    char name[32];
    auto named = [&](const char* field, int i) {
        const int n = std::snprintf(name, sizeof name, "%s[%d]", field, i);
        return std::string_view(name, static_cast<size_t>(std::max(0, n)));
    };
    if (active(engine, "AnimCam")) return Camera::CutScene;
    if (active(engine, named("dashboard", bus))) return Camera::Dashboard;
    if (active(engine, named("Camera", 2 * bus))) return Camera::Close;
    if (active(engine, named("Camera", 2 * bus + 1))) return Camera::Wide;
    return Camera::Driving;
}

}  // namespace

FrameBuilder::Span FrameBuilder::number(int n) {
    char buf[16];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    Span s{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(end - buf)};
    arena_.append(buf, end);
    return s;
}

namespace {

// A signature of the scene's objects (all of them, active or not): it changes when one is added or goes,
// which is when a name path can change. Names are set when an object is made and never change.
void sign(const engine::SceneObject& o, std::uint64_t& sig, std::uint64_t& count) {
    // Ids are unique in a run: a new object never passes for one gone, even where it was freed.
    sig = (sig ^ o.id()) * 0x100000001B3ull;
    ++count;
    for (const auto& child : o.children()) sign(*child, sig, count);
}

}  // namespace

void FrameBuilder::refreshPathCache(engine::Engine& engine) {
    std::uint64_t sig = 0xCBF29CE484222325ull, count = 0;
    engine.scenes().forEachRoot([&](engine::SceneObject& root) { sign(root, sig, count); });
    sig ^= count;
    if (sig == sceneSignature_) return;
    sceneSignature_ = sig;
    pathCache_.clear();
    pathCacheArena_.clear();
}

FrameBuilder::Span FrameBuilder::pathOf(engine::Engine& engine, const engine::SceneObject& o) {
    Span s{static_cast<std::uint32_t>(arena_.size()), 0};
    // Finding the anchor walks the scene; the answer holds until the scene's objects change.
    for (const auto& c : pathCache_)
        if (c.object == o.id()) {
            arena_.append(pathCacheArena_, c.path.offset, c.path.length);
            s.length = c.path.length;
            return s;
        }
    // The shortest name path that `show` resolves to this very object: the nearest object (itself or an
    // ancestor) that is the first of its name, then child indices down.
    std::array<std::uint32_t, 32> steps{};
    size_t depth = 0;
    const engine::SceneObject* anchor = &o;
    while (true) {
        if (engine.scenes().find(anchor->name()).getOrNull() == anchor) break;
        auto* parent = anchor->parent().getOrNull();
        if (!parent || depth == steps.size()) break;
        const auto& siblings = parent->children();
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == anchor) steps[depth++] = static_cast<std::uint32_t>(i);
        anchor = parent;
    }
    arena_ += anchor->name();
    char buf[16];
    for (size_t i = depth; i-- > 0;) {
        arena_ += '/';
        auto end = std::to_chars(buf, buf + sizeof buf, steps[i]).ptr;
        arena_.append(buf, end);
    }
    s.length = static_cast<std::uint32_t>(arena_.size() - s.offset);
    pathCache_.push_back({o.id(), {static_cast<std::uint32_t>(pathCacheArena_.size()), s.length}});
    pathCacheArena_.append(arena_, s.offset, s.length);
    return s;
}

void FrameBuilder::addButton(engine::Button& b, int panel, Frame& frame) {
    auto& o = *b.gameObject().getOrNull();
    Button out;
    out.op = b.op();
    out.arg = b.arg();
    out.name = o.name();
    const auto* own = firstText(o);
    out.caption = own ? std::string_view(own->text) : captionOf(b.op());
    if (out.caption.empty()) out.caption = b.op();
    out.pressable = b.pressable();
    out.covered = b.covered();
    auto* lock = b.lockMarker.getOrNull();
    out.locked = lock && lock->activeInHierarchy();
    if (b.arg()) {
        levelWeather(b, out.night, out.rain);
        frame.numberEntry = true;
        frame.highestNumber = std::max(frame.highestNumber, *b.arg());
        out.chosen = out.pressable && frame.level == *b.arg() && active(*engine_, "levelselectedBtn");
    } else {
        // An option button shows its mark (the hand choice).
        for (const auto& child : o.children())
            if (child->name() == "mark" && child->activeInHierarchy()) out.chosen = true;
    }
    out.panel = panel;
    frame.items.push_back({UiItem::Kind::Button, static_cast<int>(frame.buttons.size()), panel});
    frame.buttons.push_back(out);
    scene_.push_back(&b);
    buttonPaths_.push_back(pathOf(*engine_, o));
}

void FrameBuilder::visit(engine::SceneObject& o, int panel, bool warning, Frame& frame) {
    if (!o.activeInHierarchy() || o.markedForDestruction()) return;
    if (isPanel(o)) {
        frame.panels.push_back({o.name(), {}, titleOf(o), panel});
        panelPaths_.push_back(pathOf(*engine_, o));
        panel = static_cast<int>(frame.panels.size()) - 1;
    }
    warning = warning || o.name() == "purchaseWarning";
    if (auto* b = buttonOf(o)) {
        addButton(*b, panel, frame);
        return;  // what is below a button is its look and its label
    }
    if (auto t = o.getComponent<engine::Text>().getOrNull(); t && o.name() != "Title") {
        frame.items.push_back({UiItem::Kind::Text, static_cast<int>(frame.texts.size()), panel});
        frame.texts.push_back({o.name(), {}, t->text, warning, panel});
        textPaths_.push_back(pathOf(*engine_, o));
    }
    if (auto img = o.getComponent<engine::Image>().getOrNull()) {
        frame.items.push_back({UiItem::Kind::Image, static_cast<int>(frame.images.size()), panel});
        frame.images.push_back({o.name(), {}, img->enabled, panel});
        imagePaths_.push_back(pathOf(*engine_, o));
    }
    for (const auto& h : kHints)
        if (o.name() == h.object) {
            frame.items.push_back({UiItem::Kind::Hint, static_cast<int>(frame.hints.size()), panel});
            frame.hints.push_back(h.text);
        }
    for (size_t i = 0; i < o.children().size(); ++i) visit(*o.children()[i], panel, warning, frame);
}

bool FrameBuilder::collectTree(const engine::SceneObject& o, int parent, Frame& frame) {
    if (!o.activeInHierarchy() || o.markedForDestruction()) return false;
    const auto at = frame.tree.size();
    UiNode node;
    node.name = o.name();
    node.parent = parent;
    if (auto t = o.getComponent<engine::Text>().getOrNull()) {
        node.hasText = true;
        node.text = t->text;
    }
    if (auto img = o.getComponent<engine::Image>().getOrNull()) {
        node.hasImage = true;
        node.imageOn = img->enabled;
    }
    if (auto* b = buttonOf(o)) {
        node.isButton = true;
        node.op = b->op();
        node.arg = b->arg();
        node.pressable = b->pressable();
        node.covered = b->covered();
        levelWeather(*b, node.night, node.rain);
        auto* lock = b->lockMarker.getOrNull();
        node.locked = lock && lock->activeInHierarchy() && lock->parent().getOrNull() == &o;
    }
    frame.tree.push_back(node);
    treePaths_.emplace_back();
    bool kept = false;
    for (const auto& child : o.children()) kept = collectTree(*child, static_cast<int>(at), frame) || kept;
    if (kept || node.hasText || node.hasImage || node.isButton) {
        // Only for what is kept: the world's objects need no path.
        treePaths_[at] = pathOf(*engine_, o);
        return true;
    }
    // Nothing of the UI below: what was pushed is this node alone.
    frame.tree.pop_back();
    treePaths_.pop_back();
    return false;
}

void FrameBuilder::assignKeys(Frame& frame) {
    used_.fill(false);
    heldNext_.clear();
    keyNames_.clear();
    auto& buttons = frame.buttons;
    auto take = [&](Button& b, int key) {
        b.key = key;
        used_[static_cast<size_t>(key)] = true;
    };
    // Fixed keys first, so a button's key does not depend on what else is on screen.
    for (auto& b : buttons) {
        if (b.arg) continue;
        if (int key = fixedKey(b.op); key != keys::kNone && !used_[static_cast<size_t>(key)]) take(b, key);
    }
    const std::string_view first = frame.numberEntry ? std::string_view() : kDigits;
    auto inPool = [&](int key) {
        return key < 0x80 && (first.find(static_cast<char>(key)) != std::string_view::npos ||
                              kLetters.find(static_cast<char>(key)) != std::string_view::npos);
    };
    // A button that stays on screen keeps its key when a panel opens over it.
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto& b = buttons[i];
        if (b.arg || b.key != keys::kNone) continue;
        for (const auto& h : held_)
            if (h.button == scene_[i]->id() && inPool(h.key) && !used_[static_cast<size_t>(h.key)])
                take(b, h.key);
    }
    size_t next = 0;
    auto pool = [&](size_t i) { return i < first.size() ? first[i] : kLetters[i - first.size()]; };
    const size_t poolSize = first.size() + kLetters.size();
    for (auto& b : buttons) {
        if (b.arg || b.key != keys::kNone) continue;
        while (next < poolSize && used_[static_cast<size_t>(pool(next))]) ++next;
        if (next == poolSize) break;  // more buttons than keys: the rest are for the mouse
        take(b, pool(next++));
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto& b = buttons[i];
        keyNames_.push_back(b.arg ? number(*b.arg) : Span{0, 0});
        b.keyName = keyName(b.key);
        if (b.key != keys::kNone) heldNext_.push_back({scene_[i]->id(), b.key});
    }
    held_.swap(heldNext_);

    // A press of (op, arg) reaches the first pressable button bound to it; the others need a tap.
    for (size_t i = 0; i < buttons.size(); ++i) {
        int reached = -1, firstMatch = -1;
        for (size_t j = 0; j < buttons.size() && reached < 0; ++j) {
            if (buttons[j].op != buttons[i].op || buttons[j].arg != buttons[i].arg) continue;
            if (firstMatch < 0) firstMatch = static_cast<int>(j);
            if (scene_[j]->pressable()) reached = static_cast<int>(j);
        }
        buttons[i].firstOfOp = (reached >= 0 ? reached : firstMatch) == static_cast<int>(i);
    }
}

void FrameBuilder::collectWorld(const engine::SceneObject& o, int level, bool night, Frame& frame) {
    if (!o.activeInHierarchy()) return;
    auto add = [&](Kind kind, glm::vec3 position, glm::quat rotation, glm::vec3 size) {
        frame.world.push_back({kind, o.name(), position, rotation, size, colourOf(kind, night)});
    };
    if (o.name() == "Road") {
        // The segments carry no box: their extent is the level's plan.
        const auto& plan = scenes::planLevel(level);
        for (size_t i = 0; i < o.children().size(); ++i) {
            const auto& seg = *o.children()[i];
            if (!seg.activeInHierarchy()) continue;
            glm::vec3 size = i < plan.road.size() ? plan.road[i].size : glm::vec3(plan.roadWidth, 0.1f, 1.0f);
            frame.world.push_back(
                {Kind::Road, seg.name(), seg.position(), seg.rotation(), size, colourOf(Kind::Road, night)});
        }
        return;
    }
    if (const auto* box = o.getComponent<engine::BoxCollider>().getOrNull()) {
        const std::string& tag = o.tag();
        Kind kind = Kind::Barrier;
        if (tag == "GameOver")
            kind = Kind::Obstacle;
        else if (tag == "finishline")
            kind = Kind::FinishLine;
        else if (tag == "Anim")
            kind = Kind::CutSceneTrigger;
        else if (tag == "Animate")
            kind = Kind::AnimateTrigger;
        else if (tag == "Object_stop")
            kind = Kind::Walker;
        else if (box->isTrigger())
            kind = Kind::Scenery;
        const glm::quat rot = o.rotation();
        add(kind, o.position() + rot * box->center(), rot, box->size());
    } else if (auto mesh = o.getComponent<engine::MeshRenderer>().getOrNull();
               mesh && mesh->enabled && o.name() != "FinishBanner") {
        auto* parent = o.parent().getOrNull();
        Kind kind = o.name().find("walker") != std::string::npos   ? Kind::Walker
                    : hasMover(o) || (parent && hasMover(*parent)) ? Kind::Mover
                                                                   : Kind::Scenery;
        add(kind, o.position(), o.rotation(), glm::vec3(0.0f));
    }
    for (size_t i = 0; i < o.children().size(); ++i) collectWorld(*o.children()[i], level, night, frame);
}

void FrameBuilder::collectLevel(engine::Engine& engine, Frame& frame) {
    auto* manager = game::LevelManager::instance.getOrNull();
    auto* bus = manager ? manager->player.getOrNull() : nullptr;
    if (!manager || !bus) {
        attempt_ = 0;
        levelLoadSince_ = -1.0;
        return;
    }
    frame.screen = Screen::Level;
    if (manager->id() != attempt_) {
        // A new attempt (every restart and next loads the scene anew).
        attempt_ = manager->id();
        attemptCoins_ = frame.coins;
        attemptHits_ = 0;
        lastHitAt_ = -1.0;
    }
    auto& b = frame.bus;
    b.inPlay = true;
    b.visible = bus->activeInHierarchy();
    b.index = engine.getInt(game::keys::CurrentPlayer);
    b.position = bus->position();
    b.rotation = bus->rotation();
    b.level = manager->levelNumber;
    b.hits = manager->collisionCount;
    if (b.hits > attemptHits_) lastHitAt_ = frame.realTime;
    attemptHits_ = b.hits;
    b.lastHitAt = lastHitAt_;
    if (auto* car = bus->getComponent<vehicle::CarController>().getOrNull()) {
        b.speed = car->speed();
        b.topSpeed = car->topSpeed;
        b.steer = car->steer();
        b.throttle = car->throttle();
        b.revs = std::clamp(car->engineVolume() / 0.1f, 0.0f, 1.0f);
        b.engineVolume = car->engineVolume();
        b.idleVolume = car->idleVolume;
        b.maxVolume = car->maxVolume;
    }
    glm::vec3 body = b.position;  // the centre of the body box
    for (const auto& child : bus->children())
        if (child->name() == "Bus_Body_Trigger")
            if (auto box = child->getComponent<engine::BoxCollider>().getOrNull()) {
                b.size = box->size();
                body = child->position() + child->rotation() * box->center();
            }
    b.engineOff = active(engine, "EngineOff");
    b.engineRunning = active(engine, "EngineOn");
    b.beltOpen = active(engine, "SeatBeltOn");
    b.seatBelt = active(engine, "SeatBeltOff");
    b.lightsOn = frame.sky.night && manager->BusLights && manager->BusLights->childCount() > 1 &&
                 manager->BusLights->child(0)->activeInHierarchy();
    b.camera = cameraOf(engine, b.index);
    if (const auto* collision = game::PlayerCollision::instance.getOrNull())
        frame.cutScene = collision->cutScenePlaying();

    auto& c = frame.controls;
    c.levelSteers = game::MainManager::levelSteers(b.level);
    switch (vehicle::mobileControlType()) {
        case vehicle::MobileControlType::TouchButtons:
            c.scheme = Controls::Scheme::Buttons;
            c.steering = active(engine, "LeftBtn") || active(engine, "RightBtn");
            break;
        case vehicle::MobileControlType::Gyro:
            c.scheme = Controls::Scheme::Tilt;
            c.steering = true;  // tilting needs no control on screen
            break;
        case vehicle::MobileControlType::SteeringWheel:
            c.scheme = Controls::Scheme::Wheel;
            c.steering = active(engine, "SterrWheel");
            break;
    }
    if (const auto* gas = findActive(engine, "GasBtn")) {
        auto anim = gas->getComponent<engine::Animator>().getOrNull();
        c.gasCalling = anim && anim->state == "startrace";
        if (gas->childCount() > 1) {
            const auto& hint = gas->children()[1];
            auto img = hint->getComponent<engine::Image>().getOrNull();
            c.gasHint = img && img->enabled && hint->activeInHierarchy();
        }
    }

    if (active(engine, "levelCompleteMenu"))
        frame.outcome.kind = Outcome::Kind::Complete;
    else if (active(engine, "levelFailMenu"))
        frame.outcome.kind = Outcome::Kind::Fail;
    if (frame.outcome.kind != Outcome::Kind::None) {
        // What the attempt brought, whatever paid it (saturating: an edited save may sit at the limits).
        frame.outcome.earned = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(frame.coins) - attemptCoins_, INT32_MIN, INT32_MAX));
        frame.outcome.balance = frame.coins;
    }

    if (active(engine, "loadingPanel")) {
        // The level flow waits about 3 s before it starts the load, which then takes a few frames.
        if (levelLoadSince_ < 0.0) levelLoadSince_ = engine.time();
        float p = std::min(0.99f, static_cast<float>((engine.time() - levelLoadSince_) / kLevelLoadWait));
        if (engine.scenes().loadPending()) p = std::max(p, 0.95f);
        frame.loading = {true, p};
    } else {
        levelLoadSince_ = -1.0;
    }

    const int n = manager->levelNumber;
    if (n >= 1 && static_cast<size_t>(n) <= manager->levels.size())
        if (auto* root = manager->levels[static_cast<size_t>(n - 1)].getOrNull()) {
            b.levelOrigin = root->position();
            b.levelRotation = root->rotation();
            collectWorld(*root, n, frame.sky.night, frame);
        }
    if (b.visible)
        frame.world.push_back(
            {Kind::Bus, bus->name(), body, b.rotation, b.size, colourOf(Kind::Bus, frame.sky.night)});
}

void FrameBuilder::collectMenu(engine::Engine& engine, Frame& frame) {
    auto& g = frame.garage;
    g.inUse = engine.getInt(game::keys::CurrentPlayer);
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (engine.getInt(game::keys::playerKey(i)) == 1) mask |= 1 << i;
    if (ownedMask_ >= 0 && (mask & ~ownedMask_) && frame.coins < lastCoins_) {
        for (int i = 0; i < 4; ++i)
            if ((mask & ~ownedMask_) & (1 << i)) lastBought_ = i;
        lastBoughtFor_ = lastCoins_ - frame.coins;
        boughtAt_ = frame.realTime;
    }
    ownedMask_ = mask;
    lastCoins_ = frame.coins;
    g.lastBought = lastBought_;
    g.lastBoughtFor = lastBoughtFor_;
    g.boughtAt = boughtAt_;
    if (frame.screen != Screen::Menu) return;

    if (active(engine, "TrainPanel") || active(engine, "MainPanel"))
        for (int i = 0; i < 4; ++i) {
            char name[] = "Train[0]";
            name[6] = static_cast<char>('0' + i);
            if (active(engine, name)) g.onShow = i;
        }
    if (g.onShow >= 0) {
        g.owned = mask & (1 << g.onShow);
        for (const auto& t : frame.texts)
            if (t.name == "Text1") std::from_chars(t.text.data(), t.text.data() + t.text.size(), g.price);
    }
    if (active(engine, "loadPanel")) {
        // The first half is the menu's fixed wait before the load begins; the second half the real load.
        if (menuLoadSince_ < 0.0) menuLoadSince_ = engine.time();
        double f = 0.5 * std::min(1.0, (engine.time() - menuLoadSince_) / kMenuLoadWait);
        auto* menu = game::MainMenuHandler::instance.getOrNull();
        if (auto progress = menu ? menu->loadProgress() : std::nullopt) f = 0.5 + 0.5 * *progress;
        frame.loading = {true, static_cast<float>(f)};
    } else {
        menuLoadSince_ = -1.0;
    }
}

void FrameBuilder::collectAds(const adsdk::AdNetwork& ads, Frame& frame) {
    ads.forEachVisibleBanner([&](const adsdk::BannerView& banner) {
        AdOnScreen a;
        a.format = AdOnScreen::Format::Banner;
        a.id = banner.id();
        a.corner = static_cast<AdOnScreen::Corner>(banner.position());
        const bool large = banner.size() == adsdk::AdSize::MediumRectangle300x250;
        a.widthPt = large ? 300 : 320;
        a.heightPt = large ? 250 : 50;
        frame.ads.push_back(a);
    });
    if (auto format = ads.onScreen()) {
        AdOnScreen a;
        a.format = *format == adsdk::Format::Interstitial ? AdOnScreen::Format::Interstitial
                   : *format == adsdk::Format::Rewarded   ? AdOnScreen::Format::Rewarded
                                                          : AdOnScreen::Format::AppOpen;
        a.fullScreen = true;
        a.depth = static_cast<int>(ads.screenDepth());
        frame.ads.push_back(a);
    }
}

void FrameBuilder::fixViews(Frame& frame) {
    // The arena has stopped growing: only now can views point into it.
    auto at = [&](Span s) { return std::string_view(arena_.data() + s.offset, s.length); };
    for (size_t i = 0; i < frame.panels.size(); ++i) frame.panels[i].path = at(panelPaths_[i]);
    for (size_t i = 0; i < frame.buttons.size(); ++i) {
        frame.buttons[i].path = at(buttonPaths_[i]);
        if (frame.buttons[i].arg) frame.buttons[i].keyName = at(keyNames_[i]);
    }
    for (size_t i = 0; i < frame.texts.size(); ++i) frame.texts[i].path = at(textPaths_[i]);
    for (size_t i = 0; i < frame.images.size(); ++i) frame.images[i].path = at(imagePaths_[i]);
    for (size_t i = 0; i < frame.tree.size(); ++i) frame.tree[i].path = at(treePaths_[i]);
}

void FrameBuilder::build(engine::Engine& engine, const adsdk::AdNetwork& ads, Frame& frame) {
    engine_ = &engine;
    refreshPathCache(engine);
    arena_.clear();
    scene_.clear();
    panelPaths_.clear();
    buttonPaths_.clear();
    textPaths_.clear();
    imagePaths_.clear();
    treePaths_.clear();
    frame.panels.clear();
    frame.items.clear();
    frame.buttons.clear();
    frame.texts.clear();
    frame.images.clear();
    frame.hints.clear();
    frame.tree.clear();
    frame.world.clear();
    frame.ads.clear();
    frame.numberEntry = false;
    frame.highestNumber = 0;
    frame.bus = {};
    frame.controls = {};
    frame.garage = {};
    frame.outcome = {};
    frame.loading = {};

    frame.scene = engine.scenes().activeName();
    frame.frame = static_cast<int>(engine.frame());
    frame.realTime = engine.realtimeSinceStartup();
    frame.gameTime = engine.time();
    frame.coins = engine.getInt(game::keys::coin_collect);
    frame.level = engine.getInt(game::keys::levelNumber);
    frame.soundOn = engine.volume() > 0.0f;
    frame.networkOn = engine.app().internetReachable();
    frame.appInFront = ads.appState() == adsdk::AppState::Foreground;
    frame.screen = frame.scene == "Splash"     ? Screen::Splash
                   : frame.scene == "MainMenu" ? Screen::Menu
                                               : Screen::Other;

    frame.sky.material = engine.render().sky();
    frame.sky.ambient = engine.render().ambient();
    frame.sky.night = active(engine, "nightlight");
    // A level's rain is "Rain"; the menu's sky preset has its own "rain".
    frame.sky.rain = active(engine, "Rain") || active(engine, "rain");
    frame.sky.sun = active(engine, "DirLight") || active(engine, "directionLight");

    collectAds(ads, frame);
    engine.scenes().forEachRoot([&](engine::SceneObject& root) {
        visit(root, -1, false, frame);
        collectTree(root, -1, frame);
    });
    // A full-screen ad takes all input, as on a phone.
    if (frame.fullScreenAd())
        for (auto& b : frame.buttons) b.pressable = false;
    assignKeys(frame);
    collectLevel(engine, frame);
    collectMenu(engine, frame);
    if (frame.screen == Screen::Splash)
        frame.loading = {true, static_cast<float>(std::min(1.0, frame.gameTime / kSplashSeconds))};
    fixViews(frame);
    engine_ = nullptr;
}

engine::Button* FrameBuilder::sceneButton(const Frame& frame, const Button& button) const {
    if (frame.buttons.empty() || &button < frame.buttons.data() ||
        &button >= frame.buttons.data() + frame.buttons.size())
        return nullptr;
    const auto i = static_cast<size_t>(&button - frame.buttons.data());
    return i < scene_.size() ? scene_[i] : nullptr;
}

}  // namespace view
