/*
 * Fills a view::Frame from the live scene, doing each part of the work only as often as it can
 * change. bind caches objects by name and the level's drawable objects when the world, scene,
 * manager or level changes; walkUi rebuilds the UI lists when an object was switched; refreshUi
 * and the collect methods read the moving values on each build. The UI lists in the frame and the
 * source lists in the builder are paired by index, so they must be cleared and pushed together.
 * Paths are gathered as offsets into a growing buffer and become views only at the end of a walk.
 * build fixes the order, as later steps read what earlier ones put in the frame.
 */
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
#include "platform/vehicle/driving_camera.h"
#include "platform/vehicle/mobile_control_type.h"
#include "scenes/level_plan.h"
#include "view/captions.h"

namespace view {
namespace {

// A level button's level as the level tables have it: night, and rain at night (the weather screen's
// choice changes neither).
void levelWeather(const engine::Button& b, bool& night, bool& rain) {
    // For other buttons both flags are left as they were, so callers pass them in already false.
    // Rain depends on night: a day level gets neither.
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
// frame.hints takes views of these literals, so a hint's text does not depend on the scene object
// that triggered it.
constexpr Hint kHints[] = {
    {"modesglow", "> pick a mode <"},
    {"modesWeatherGlow", "> pick the weather <"},
};

engine::Button* buttonOf(const engine::SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<engine::Button*>(c.get())) return b;
    return nullptr;
}

// Depth first, the object itself before its children. Inactive subtrees are skipped, so a button
// whose label is hidden counts as having no text, and the callers fall back to a caption by
// operation.
const engine::Text* firstText(const engine::SceneObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    if (auto t = o.getComponent<engine::Text>().getOrNull()) return t;
    for (const auto& child : o.children())
        if (const auto* t = firstText(*child)) return t;
    return nullptr;
}

// Looks only below `o`, in scene order, so a "Title" deep inside an earlier child wins over a
// direct child that comes later. Buttons are skipped because a text inside one is its label, not a
// heading.
const engine::Text* findTitle(const engine::SceneObject& o) {
    for (const auto& child : o.children()) {
        if (!child->activeInHierarchy() || buttonOf(*child)) continue;
        if (child->name() == "Title")
            if (auto t = child->getComponent<engine::Text>().getOrNull()) return t;
        if (const auto* t = findTitle(*child)) return t;
    }
    return nullptr;
}

// A panel's heading: its "Title" label (returned), else a readable name (put in `fixed`).
const engine::Text* titleOf(const engine::SceneObject& panel, std::string_view& fixed) {
    // A label is returned as a pointer, not as its text, so that refreshUi can read the current
    // wording on each build. `fixed` matters only when null comes back. For example, an untitled
    // MainPanel with an active, untitled quitPanel child is headed "Quit".
    if (const auto* t = findTitle(panel)) return t;
    // A screen holding its dialogs is named after the one open.
    for (const auto& child : panel.children())
        if (child->activeInHierarchy() && !panelName(child->name()).empty()) return titleOf(*child, fixed);
    auto name = panelName(panel.name());
    fixed = name.empty() ? std::string_view(panel.name()) : name;
    return nullptr;
}

// Three ways to qualify: a listed name anywhere, a root called "Splash", or a direct child of a
// root called "Canvas". A "Canvas" that has a parent of its own does not make its children panels.
bool isPanel(const engine::SceneObject& o) {
    if (!panelName(o.name()).empty()) return true;
    auto* parent = o.parent().getOrNull();
    if (!parent) return o.name() == "Splash";
    // Every screen of a scene's canvas is a panel.
    return parent->name() == "Canvas" && !parent->parent();
}

// bindLevelObject asks this of an object and of its parent, since the moving script may sit one
// level above the mesh.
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
        // Parts stay white, so a front-end that multiplies by this colour leaves them unchanged by
        // day.
        case Kind::Part:
            break;
    }
    // Blue is dimmed less than red and green, which gives the night a cold tint: road grey (0.32,
    // 0.32, 0.34) becomes about (0.14, 0.14, 0.19). Alpha is kept, so triggers stay half
    // transparent.
    if (night) c = {c.r * 0.45f, c.g * 0.45f, c.b * 0.55f, c.a};
    return c;
}

}  // namespace

namespace {

// The objects a frame asks about by name, bound once per change of the world's objects. Several objects
// may share a name: a question is about the first of them active in the hierarchy, in search order.
enum Name : std::uint8_t {
    kNightlight,
    kRainLevel,
    kRainMenu,
    kDirLight,
    kDirectionLight,
    kLevelSelected,
    kEngineOff,
    kEngineOn,
    kSeatBeltOn,
    kSeatBeltOff,
    kLeftBtn,
    kRightBtn,
    kSterrWheel,
    kGasBtn,
    kLevelComplete,
    kLevelFail,
    kLoadingPanel,
    kTrainPanel,
    kMainPanel,
    kLoadPanel,
    kAnimCam,
    kGarageCam,
    kDriveCamera,
    kTrain0,                     // Train[0..3]
    kDashboard0 = kTrain0 + 4,   // dashboard[0..3]
    kCamera0 = kDashboard0 + 4,  // Camera[0..7]
    // With 23 fixed names and blocks of 4, 4 and 8 this is 39. It serves both as the size of
    // named_ and as nameIndex's answer for "not a bound name".
    kNameCount = kCamera0 + 8,
};

// Entry i belongs to enumerator i of Name. The assertion below compares only the counts, so two
// swapped entries would still compile and each would answer for the other.
constexpr std::string_view kFixedNames[] = {
    "nightlight",       "Rain",         "rain",        "DirLight",   "directionLight",
    "levelselectedBtn", "EngineOff",    "EngineOn",    "SeatBeltOn", "SeatBeltOff",
    "LeftBtn",          "RightBtn",     "SterrWheel",  "GasBtn",     "levelCompleteMenu",
    "levelFailMenu",    "loadingPanel", "TrainPanel",  "MainPanel",  "loadPanel",
    "AnimCam",          "GarageCam",    "DriveCamera",
};
static_assert(std::size(kFixedNames) == kTrain0);

// The bound name an object answers to, or kNameCount.
int nameIndex(std::string_view name) {
    // Accepts exactly field, '[', one digit, ']'. "Camera[7]" is 6 + 3 characters long and gives
    // kCamera0 + 7; "Train[4]" is out of its block and gives -1, as does any two-digit index. A
    // block of more than ten would need another parser.
    auto indexed = [&](std::string_view field, int first, int count) {
        if (name.size() != field.size() + 3 || name.substr(0, field.size()) != field) return -1;
        if (name[field.size()] != '[' || name.back() != ']') return -1;
        const int i = name[field.size() + 1] - '0';
        return i >= 0 && i < count ? first + i : -1;
    };
    if (int i = indexed("Train", kTrain0, 4); i >= 0) return i;
    if (int i = indexed("dashboard", kDashboard0, 4); i >= 0) return i;
    if (int i = indexed("Camera", kCamera0, 8); i >= 0) return i;
    for (size_t i = 0; i < std::size(kFixedNames); ++i)
        if (kFixedNames[i] == name) return static_cast<int>(i);
    return kNameCount;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The number in "name[3]", or -1.
int indexIn(std::string_view name) {
    auto open = name.find('[');
    // Testing for npos first also keeps back() from being called on an empty name.
    if (open == std::string_view::npos || name.back() != ']') return -1;
    int n = 0;
    for (size_t i = open + 1; i + 1 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        // Builds the number digit by digit: for "mesh[12]" n goes 0, 1, 12.
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// The model a 3D view draws for an object with a mesh, by the names the layouts give them.
Draw meshDraw(const engine::SceneObject& o) {
    const std::string& n = o.name();
    // The order of the tests is the priority. The obstacle tag comes before the names below it, so
    // a tagged "loopCar" is drawn as an obstacle, while a road segment stays road whatever its
    // tag.
    if (startsWith(n, "RoadSegment")) return Draw::Road;
    if (o.tag() == "GameOver") return Draw::Obstacle;
    if (n == "FinishBanner") return Draw::None;  // drawn with the finish line
    if (startsWith(n, "mesh[")) return Draw::BusBody;
    if (startsWith(n, "Train[")) return Draw::GarageModel;
    if (n == "Interior") return Draw::Interior;
    if (n == "walker") return Draw::Walker;
    if (n == "loopCar") return Draw::Car;
    if (startsWith(n, "windmill[")) return Draw::Windmill;
    if (n == "blades") return Draw::Blades;
    // The length test keeps size() - 4 from wrapping round on short names, and leaves an object
    // called just "Prop" to the general case.
    if (n.size() > 4 && n.compare(n.size() - 4, 4, "Prop") == 0) return Draw::Prop;
    return Draw::Thing;
}

// The model for an object without a mesh, or None.
Draw plainDraw(const engine::SceneObject& o, bool hasBox) {
    const std::string& n = o.name();
    // The finish line is drawn at its box's size, so a tagged object without a box has nothing to
    // draw and goes on to the name tests.
    if (o.tag() == "finishline" && hasBox) return Draw::Finish;
    if (startsWith(n, "cubes[") || startsWith(n, "dropcubes[")) return Draw::Cube;
    if (startsWith(n, "Walls[")) return Draw::Building;
    if (n == "HeadLightLeft" || n == "HeadLightRight") return Draw::HeadLight;
    if (n == "TailLights") return Draw::TailLight;
    return Draw::None;
}

// Only these three models carry their number in the object's name, as "Train[2]" does for bus 2;
// for the others a bracketed number is ignored.
int modelOf(Draw draw, const engine::SceneObject& o) {
    return draw == Draw::BusBody || draw == Draw::GarageModel || draw == Draw::Building ? indexIn(o.name())
                                                                                        : -1;
}

// How wide each camera sees: the cabin a little wider, to show the dashboard.
float fovOf(CameraView::Mode mode) {
    return mode == CameraView::Mode::Dashboard ? 70.0f : 60.0f;
}

}  // namespace

FrameBuilder::Span FrameBuilder::number(int n) {
    // Sixteen characters are enough for any 32-bit int, the longest being "-2147483648" with 11.
    // to_chars writes no terminator, so the end pointer gives the length.
    char buf[16];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    // An offset is stored instead of a pointer because later appends may move the arena's memory;
    // fixViews turns it into a view.
    Span s{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(end - buf)};
    arena_.append(buf, end);
    return s;
}

FrameBuilder::Span FrameBuilder::pathOf(engine::Engine& engine, const engine::SceneObject& o) {
    Span s{static_cast<std::uint32_t>(arena_.size()), 0};
    // Finding the anchor walks the scene; the answer holds until the scene's objects change.
    for (const auto& c : pathCache_)
        if (c.object == o.id()) {
            // The cached text is copied rather than referred to: walkUi empties the arena on each
            // walk, while the cache lives until bind clears it.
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
        // When a search by name lands on this object, the name alone identifies it and the climb
        // can end. Take child 2 of child 0 of a "HUD" that is the first of its name: the steps
        // collected are 2, then 0, and the path is written in reverse as "HUD/0/2".
        if (engine.scenes().find(anchor->name()).getOrNull() == anchor) break;
        auto* parent = anchor->parent().getOrNull();
        // The climb also ends at a root or after 32 steps, which keeps the writes inside `steps`.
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
    // The entry is stored before the text is appended, because its offset is the cache buffer's
    // size at this moment.
    pathCache_.push_back({o.id(), {static_cast<std::uint32_t>(pathCacheArena_.size()), s.length}});
    pathCacheArena_.append(arena_, s.offset, s.length);
    return s;
}

// ---- binding: once per change of the world's objects ----------------------------------------------------

void FrameBuilder::bindNames(engine::SceneObject& o) {
    // Inactive objects are bound too, since being switched on later need not cause a new binding;
    // firstActive tests activity when asked. Visiting parents before children gives each list its
    // search order. The pointers are good only until the world's objects change.
    if (int i = nameIndex(o.name()); i < kNameCount) named_[static_cast<size_t>(i)].push_back(&o);
    for (const auto& child : o.children()) bindNames(*child);
}

std::uint32_t FrameBuilder::idOf(const engine::SceneObject& o) {
    // ids_ is sorted by object id. The probe's second value of 0 sorts before the numbers handed
    // out, which start at 1, so lower_bound lands on an existing entry for this object or on the
    // place that keeps the order. Numbers survive a rebinding within the scene, so a front-end can
    // follow an object across frames.
    auto at = std::lower_bound(ids_.begin(), ids_.end(), std::pair<std::uint64_t, std::uint32_t>{o.id(), 0});
    if (at != ids_.end() && at->first == o.id()) return at->second;
    return ids_.insert(at, {o.id(), nextId_++})->second;
}

void FrameBuilder::addSlot(const engine::SceneObject& o, Kind kind, Draw draw, int model, glm::vec3 size) {
    WorldSlot s{
        &o,   o.getComponent<engine::BoxCollider>().getOrNull(), nullptr, kind, draw, model, idOf(o), size,
        false};
    // Kind decides the list, and callers then adjust the new slot through back() of that same
    // list. A caller that changes the kind it passes must change the list it touches as well.
    auto& into = kind == Kind::Part ? partSlots_ : slots_;
    into.push_back(s);
}

void FrameBuilder::bindLevelObject(const engine::SceneObject& o, int level) {
    auto* mesh = o.getComponent<engine::MeshRenderer>().getOrNull();
    if (o.name() == "Road") {
        // The segments carry no box: their extent is the level's plan.
        const auto& plan = scenes::planLevel(level);
        for (size_t i = 0; i < o.children().size(); ++i) {
            const auto& seg = *o.children()[i];
            // A segment beyond the end of the plan still gets a slab: the road's width, 0.1 high
            // and 1 long.
            glm::vec3 size = i < plan.road.size() ? plan.road[i].size : glm::vec3(plan.roadWidth, 0.1f, 1.0f);
            addSlot(seg, Kind::Road, Draw::Road, -1, size);
            // With no box in the slot, collectWorld keeps the planned size and the segment's own
            // position.
            slots_.back().box = nullptr;
        }
        // The segments are bound by the loop above; going on to the recursion below would bind
        // them a second time.
        return;
    }
    if (const auto* box = o.getComponent<engine::BoxCollider>().getOrNull()) {
        const std::string& tag = o.tag();
        // The tag decides first. Only an untagged box, or one with another tag, is split by
        // isTrigger: a trigger becomes Scenery and a solid box stays a Barrier.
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
        Draw draw = mesh ? meshDraw(o) : plainDraw(o, true);
        // A solid box with no mesh and no known name would otherwise be invisible in a 3D view
        // although the bus can run into it. A trigger volume in the same position keeps
        // Draw::None.
        if (draw == Draw::None && kind == Kind::Barrier) draw = Draw::Kerb;
        addSlot(o, kind, draw, modelOf(draw, o), box->size());
    } else if (mesh && o.name() != "FinishBanner") {
        auto* parent = o.parent().getOrNull();
        // A walker is known by its name before movement is considered, so one with a moving script
        // is still a Walker and not a Mover.
        Kind kind = o.name().find("walker") != std::string::npos   ? Kind::Walker
                    : hasMover(o) || (parent && hasMover(*parent)) ? Kind::Mover
                                                                   : Kind::Scenery;
        const Draw draw = meshDraw(o);
        addSlot(o, kind, draw, modelOf(draw, o), glm::vec3(0.0f));
        // Lets collectWorld drop the object while its mesh is switched off. The boxed objects
        // above store no mesh, so theirs stay listed even when the mesh is disabled.
        slots_.back().mesh = mesh;
    } else if (Draw draw = plainDraw(o, false); draw != Draw::None) {
        // Drawn by a 3D view, left out of a map (the cubes).
        addSlot(o, Kind::Part, draw, modelOf(draw, o), glm::vec3(1.0f));
        partSlots_.back().checkMarked = true;
    }
    for (const auto& child : o.children()) bindLevelObject(*child, level);
}

void FrameBuilder::bindParts(const engine::SceneObject& o, std::vector<const engine::SceneObject*>& inLevel) {
    // The binary search relies on bindWorld having sorted the pointers. A hit ends the walk for
    // the whole subtree, not only for this object.
    if (std::binary_search(inLevel.begin(), inLevel.end(), &o)) return;  // the level's own, bound already
    auto* mesh = o.getComponent<engine::MeshRenderer>().getOrNull();
    auto* box = o.getComponent<engine::BoxCollider>().getOrNull();
    Draw draw = mesh ? meshDraw(o) : plainDraw(o, box != nullptr);
    if (draw != Draw::None) {
        // Without a box the model gets a size of 1 along each axis.
        glm::vec3 size = box ? box->size() : glm::vec3(1.0f);
        if (draw == Draw::BusBody)
            // The body's length comes from the bus's trigger volume (the garage models have none).
            if (auto* bus = o.parent().getOrNull() ? o.parent()->parent().getOrNull() : nullptr)
                if (bus->childCount() > 1)
                    if (auto t = bus->child(1)->getComponent<engine::BoxCollider>().getOrNull())
                        size = t->size();
        // As a Part the slot lands in partSlots_, which is why the next line takes it from there.
        addSlot(o, Kind::Part, draw, modelOf(draw, o), size);
        auto& s = partSlots_.back();
        s.box = nullptr;  // drawn at the object's own place
        s.mesh = mesh;
        s.checkMarked = true;
    }
    for (const auto& child : o.children()) bindParts(*child, inLevel);
}

void FrameBuilder::bindWorld(engine::Engine& engine, int level, const engine::SceneObject* levelRoot) {
    slots_.clear();
    partSlots_.clear();
    // Reset first, so that without a level root the road stays at its defaults, with shown false.
    road_ = {};
    if (levelRoot) {
        bindLevelObject(*levelRoot, level);
        const auto& plan = scenes::planLevel(level);
        const auto curve = scenes::roadCurve(level);
        road_ = {true, plan.roadLength, plan.roadWidth, curve.amplitude, curve.wavenumber, curve.phase};
    }
    // The level's cubes are parts too, but inside it; what else a 3D view draws lies anywhere.
    std::vector<const engine::SceneObject*> inLevel;
    // Gathers what bindLevelObject has bound from both lists, before the swap below empties
    // partSlots_. Sorting by address is enough, as the list is only searched for membership.
    for (const auto& s : slots_) inLevel.push_back(s.object);
    for (const auto& s : partSlots_) inLevel.push_back(s.object);
    std::sort(inLevel.begin(), inLevel.end());
    std::vector<WorldSlot> cubes;
    // The swap sets the level's own cubes aside, so the walk over all roots fills an empty list
    // and the cubes can then be put in front of it.
    cubes.swap(partSlots_);
    engine.scenes().forEachRoot([&](engine::SceneObject& root) { bindParts(root, inLevel); });
    // Scene order: the level's cubes where their level sits among the roots is not worth keeping; they
    // go first, as the level's objects do.
    partSlots_.insert(partSlots_.begin(), cubes.begin(), cubes.end());
}

void FrameBuilder::bind(engine::Engine& engine) {
    const auto world = engine.worldVersion();
    const auto switches = engine.scenes().switches();
    auto* manager = game::LevelManager::instance.getOrNull();
    const std::uint64_t managerId = manager ? manager->id() : 0;
    const int level = manager ? manager->levelNumber : 0;
    // This early return makes binding cheap on ordinary frames. The manager and level are compared
    // as well as the world, because the level root is picked through them and could change while
    // the objects stay the same.
    if (!bindEveryFrame_ && world == boundWorld_ && switches == boundSwitch_ && managerId == boundManager_ &&
        level == boundLevel_)
        return;
    if (switches != boundSwitch_) {
        // A new scene: its objects are all new, and so are their ids.
        ids_.clear();
        nextId_ = 1;
    }
    // Paths depend on the scene's objects and not on the manager or level, so a change of only
    // those two keeps the cache.
    if (world != boundWorld_ || switches != boundSwitch_ || bindEveryFrame_) {
        pathCache_.clear();
        pathCacheArena_.clear();
    }
    boundWorld_ = world;
    boundSwitch_ = switches;
    boundManager_ = managerId;
    boundLevel_ = level;
    // The bus's cached trigger and box pointers may be stale after a change, so forgetting the bus
    // makes collectLevel call bindBus again.
    boundBus_ = nullptr;
    named_.resize(kNameCount);
    // Each list is cleared in place instead of being replaced, which keeps its memory for the next
    // fill.
    for (auto& n : named_) n.clear();
    engine.scenes().forEachRoot([&](engine::SceneObject& root) { bindNames(root); });
    const engine::SceneObject* root = nullptr;
    // Levels are numbered from 1, so level 3 is levels[2]. The range test also covers level 0, and
    // then only the parts outside a level are bound.
    if (manager && level >= 1 && static_cast<size_t>(level) <= manager->levels.size())
        root = manager->levels[static_cast<size_t>(level - 1)].getOrNull();
    bindWorld(engine, level, root);
}

// Activity is tested on each call because a binding can outlive many switches. With two objects of
// one name, the answer passes to the second while the first is hidden.
const engine::SceneObject* FrameBuilder::firstActive(int name) const {
    for (const auto* o : named_[static_cast<size_t>(name)])
        if (o->activeInHierarchy()) return o;
    return nullptr;
}

bool FrameBuilder::active(int name) const {
    return firstActive(name) != nullptr;
}

// ---- the UI: walked when an object was switched, read afresh every frame --------------------------------

void FrameBuilder::addButton(engine::Button& b, int panel, Frame& frame) {
    auto& o = *b.gameObject().getOrNull();
    Button out;
    out.op = b.op();
    out.arg = b.arg();
    out.name = o.name();
    auto* lock = b.lockMarker.getOrNull();
    // A button without a marker counts as unlocked.
    out.locked = lock && lock->activeInHierarchy();
    if (b.arg()) {
        levelWeather(b, out.night, out.rain);
        // A single numbered button takes the digits away from the key pool for the whole screen.
        // Whether such a button is chosen depends on the saved level, so refreshUi decides that,
        // not this method.
        frame.numberEntry = true;
        frame.highestNumber = std::max(frame.highestNumber, *b.arg());
    } else {
        // An option button shows its mark (the hand choice).
        for (const auto& child : o.children())
            if (child->name() == "mark" && child->activeInHierarchy()) out.chosen = true;
    }
    out.panel = panel;
    // The index is the list's size before the push on the next line, so the item points at this
    // very button.
    frame.items.push_back({UiItem::Kind::Button, static_cast<int>(frame.buttons.size()), panel});
    frame.buttons.push_back(out);
    // scene_, buttonSources_ and buttonPaths_ each get one entry per button. assignKeys, refreshUi
    // and fixViews find them by the button's index, so an early return between these pushes would
    // shift the later ones.
    scene_.push_back(&b);
    buttonSources_.push_back({&b, firstText(o)});
    buttonPaths_.push_back(pathOf(*engine_, o));
}

// `panel` and `warning` are passed by value, so a change made here reaches this object and what
// lies below it but not its siblings. Parents are visited before children, which gives the frame's
// lists their scene order.
void FrameBuilder::visit(engine::SceneObject& o, int panel, bool warning, Frame& frame) {
    if (!o.activeInHierarchy() || o.markedForDestruction()) return;
    if (isPanel(o)) {
        std::string_view fixed;
        const engine::Text* title = titleOf(o, fixed);
        // The panel is recorded with the enclosing panel as its parent, then `panel` moves on to
        // the new index for its contents. The path stays empty until fixViews, and a title label
        // is read in refreshUi.
        frame.panels.push_back({o.name(), {}, fixed, panel});
        panelSources_.push_back({title});
        panelPaths_.push_back(pathOf(*engine_, o));
        panel = static_cast<int>(frame.panels.size()) - 1;
    }
    warning = warning || o.name() == "purchaseWarning";
    if (auto* b = buttonOf(o)) {
        addButton(*b, panel, frame);
        return;  // what is below a button is its look and its label
    }
    // A "Title" text is left out of the texts because it serves as a panel's heading and would
    // otherwise show twice.
    if (auto t = o.getComponent<engine::Text>().getOrNull(); t && o.name() != "Title") {
        frame.items.push_back({UiItem::Kind::Text, static_cast<int>(frame.texts.size()), panel});
        frame.texts.push_back({o.name(), {}, {}, warning, panel});
        textSources_.push_back(t);
        textPaths_.push_back(pathOf(*engine_, o));
    }
    if (auto img = o.getComponent<engine::Image>().getOrNull()) {
        frame.items.push_back({UiItem::Kind::Image, static_cast<int>(frame.images.size()), panel});
        frame.images.push_back({o.name(), {}, false, panel});
        imageSources_.push_back(img);
        imagePaths_.push_back(pathOf(*engine_, o));
    }
    for (const auto& h : kHints)
        if (o.name() == h.object) {
            frame.items.push_back({UiItem::Kind::Hint, static_cast<int>(frame.hints.size()), panel});
            frame.hints.push_back(h.text);
        }
    for (size_t i = 0; i < o.children().size(); ++i) visit(*o.children()[i], panel, warning, frame);
}

// Adds the node before its children, so that parents come first and children can name an index
// that exists, and removes it again when neither it nor anything below it belongs to the UI. The
// result tells the parent whether the subtree was kept.
bool FrameBuilder::collectTree(const engine::SceneObject& o, int parent, Frame& frame) {
    if (!o.activeInHierarchy() || o.markedForDestruction()) return false;
    // Children push onto the same vector and may move its memory, so the node is remembered by
    // index and not by reference.
    const auto at = frame.tree.size();
    UiNode node;
    NodeSource source{nullptr, nullptr, nullptr};
    node.name = o.name();
    node.parent = parent;
    if (auto t = o.getComponent<engine::Text>().getOrNull()) {
        node.hasText = true;
        source.text = t;
    }
    if (auto img = o.getComponent<engine::Image>().getOrNull()) {
        node.hasImage = true;
        source.image = img;
    }
    if (auto* b = buttonOf(o)) {
        node.isButton = true;
        node.op = b->op();
        node.arg = b->arg();
        source.button = b;
        levelWeather(*b, node.night, node.rain);
        auto* lock = b->lockMarker.getOrNull();
        // The marker has to be a direct child of this object. addButton accepts one placed
        // anywhere, so the two locked flags can differ.
        node.locked = lock && lock->activeInHierarchy() && lock->parent().getOrNull() == &o;
    }
    // A locked level hides its number and shows its lock: no caption stands in for it.
    if (node.isButton && !node.locked && !firstText(o)) {
        node.caption = captionOf(node.op);
        if (node.caption.empty()) node.caption = node.op;
    }
    frame.tree.push_back(node);
    nodeSources_.push_back(source);
    // Holds the place so treePaths_ stays in step with frame.tree while the children are added;
    // the path is filled in once the node is known to stay.
    treePaths_.emplace_back();
    bool kept = false;
    // The recursive call stands to the left of || so that it runs for each child; the other way
    // round, short-circuiting would skip the siblings after the first kept one.
    for (const auto& child : o.children()) kept = collectTree(*child, static_cast<int>(at), frame) || kept;
    if (kept || node.hasText || node.hasImage || node.isButton) {
        // Only for what is kept: the world's objects need no path.
        treePaths_[at] = pathOf(*engine_, o);
        return true;
    }
    // Nothing of the UI below: what was pushed is this node alone.
    frame.tree.pop_back();
    nodeSources_.pop_back();
    treePaths_.pop_back();
    return false;
}

// Hands out keys in three passes of falling priority: the operation's fixed key, the key the
// button held after the last walk, then the next free key of the pool. used_ is shared by the
// three, so no key is given twice.
void FrameBuilder::assignKeys(Frame& frame) {
    used_.fill(false);
    heldNext_.clear();
    keyNames_.clear();
    // Fixed keys first, so a button's key does not depend on what else is on screen.
    for (auto& b : frame.buttons) {
        if (b.arg) continue;
        // A button whose fixed key is already taken stays at kNone here and is served by the later
        // passes.
        if (int key = fixedKey(b.op); key != keys::kNone && !used_[static_cast<size_t>(key)]) {
            b.key = key;
            used_[static_cast<size_t>(key)] = true;
        }
    }
    keepKeys(frame);
    numberKeys(frame);
    for (size_t i = 0; i < frame.buttons.size(); ++i) {
        auto& b = frame.buttons[i];
        // Pushed for each button, with an empty span where there is no number, to keep the indexes
        // aligned. The numbered buttons get their shown name from it in fixViews, since the arena
        // may still grow here.
        keyNames_.push_back(b.arg ? number(*b.arg) : Span{0, 0});
        b.keyName = keyName(b.key);
        if (b.key != keys::kNone) heldNext_.push_back({scene_[i]->id(), b.key});
    }
    // The keys of this walk become the memory for the next one. The old list moves to heldNext_,
    // where it is cleared before use.
    held_.swap(heldNext_);
}

namespace {

// The digits go first unless numbered buttons are on screen, where digits type a number.
std::string_view firstKeys(const Frame& frame) {
    return frame.numberEntry ? std::string_view() : kDigits;
}

}  // namespace

void FrameBuilder::keepKeys(Frame& frame) {
    const std::string_view first = firstKeys(frame);
    auto inPool = [&](int key) {
        // The range test comes first so that Enter and Esc codes are not cut down to a char. Only
        // pool keys are kept: a button holding '1' loses it as soon as numbered buttons appear,
        // because digits then type a number.
        return key < 0x80 && (first.find(static_cast<char>(key)) != std::string_view::npos ||
                              kLetters.find(static_cast<char>(key)) != std::string_view::npos);
    };
    // A button that stays on screen keeps its key when a panel opens over it.
    for (size_t i = 0; i < frame.buttons.size(); ++i) {
        auto& b = frame.buttons[i];
        if (b.arg || b.key != keys::kNone) continue;
        for (const auto& h : held_)
            if (h.button == scene_[i]->id() && inPool(h.key) && !used_[static_cast<size_t>(h.key)]) {
                b.key = h.key;
                used_[static_cast<size_t>(h.key)] = true;
            }
    }
}

void FrameBuilder::numberKeys(Frame& frame) {
    const std::string_view first = firstKeys(frame);
    size_t next = 0;
    // Joins the two strings into one sequence: with digits first, 0 is '1', 8 is '9' and 9 is 'a';
    // with numbered buttons on screen, 0 is already 'a'. That makes 43 or 34 keys in all.
    auto pool = [&](size_t i) { return i < first.size() ? first[i] : kLetters[i - first.size()]; };
    const size_t poolSize = first.size() + kLetters.size();
    // `next` only moves forward, since no key is freed during the pass, so the pool is scanned
    // once for all buttons together.
    for (auto& b : frame.buttons) {
        if (b.arg || b.key != keys::kNone) continue;
        while (next < poolSize && used_[static_cast<size_t>(pool(next))]) ++next;
        if (next == poolSize) break;  // more buttons than keys: the rest are for the mouse
        b.key = pool(next++);
        used_[static_cast<size_t>(b.key)] = true;
    }
}

void FrameBuilder::markFirstOfOp(Frame& frame) {
    // A press of (op, arg) reaches the first pressable button bound to it; the others need a tap.
    auto& buttons = frame.buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // If none of the matching buttons can be pressed, the first in scene order gets the mark.
        // With two buttons of one operation where only the second is pressable, the second gets
        // it.
        int reached = -1, firstMatch = -1;
        for (size_t j = 0; j < buttons.size() && reached < 0; ++j) {
            if (buttons[j].op != buttons[i].op || buttons[j].arg != buttons[i].arg) continue;
            if (firstMatch < 0) firstMatch = static_cast<int>(j);
            // Asks the scene's button and not the frame's flag, which refreshUi clears under a
            // full-screen ad; an ad therefore does not move the mark.
            if (scene_[j]->pressable()) reached = static_cast<int>(j);
        }
        buttons[i].firstOfOp = (reached >= 0 ? reached : firstMatch) == static_cast<int>(i);
    }
}

void FrameBuilder::walkUi(engine::Engine& engine, Frame& frame) {
    // From here on the paths and number names of the previous walk are invalid; they are set again
    // at the end of this one.
    arena_.clear();
    scene_.clear();
    buttonSources_.clear();
    panelSources_.clear();
    textSources_.clear();
    imageSources_.clear();
    nodeSources_.clear();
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
    frame.numberEntry = false;
    frame.highestNumber = 0;
    engine.scenes().forEachRoot([&](engine::SceneObject& root) {
        visit(root, -1, false, frame);
        collectTree(root, -1, frame);
    });
    assignKeys(frame);
    // Must stay last: visit, collectTree and assignKeys all append to the arena, and an append may
    // move the text that a view points at.
    fixViews(frame);
}

void FrameBuilder::refreshUi(Frame& frame) {
    // What changes without an object switched: texts, images, what a button takes.
    for (size_t i = 0; i < frame.panels.size(); ++i)
        if (const auto* t = panelSources_[i].title) frame.panels[i].title = t->text;
    // Reads frame.ads, so collectAds has to run before this method.
    const bool adUp = frame.fullScreenAd() != nullptr;
    const bool levelShown = active(kLevelSelected);
    for (size_t i = 0; i < frame.buttons.size(); ++i) {
        auto& out = frame.buttons[i];
        const auto& src = buttonSources_[i];
        out.caption = src.caption ? std::string_view(src.caption->text) : captionOf(out.op);
        // Also covers a label that exists but is empty: the operation's own name is shown then,
        // not the table's caption.
        if (out.caption.empty()) out.caption = out.op;
        out.pressable = src.button->pressable();
        out.covered = src.button->covered();
        // Worked out before an ad clears `pressable` below, so the selected level stays marked
        // behind a full-screen ad.
        if (out.arg) out.chosen = out.pressable && frame.level == *out.arg && levelShown;
        // A full-screen ad takes all input, as on a phone.
        if (adUp) out.pressable = false;
    }
    for (size_t i = 0; i < frame.texts.size(); ++i) frame.texts[i].text = textSources_[i]->text;
    for (size_t i = 0; i < frame.images.size(); ++i) frame.images[i].enabled = imageSources_[i]->enabled;
    for (size_t i = 0; i < frame.tree.size(); ++i) {
        auto& node = frame.tree[i];
        const auto& src = nodeSources_[i];
        if (src.text) node.text = src.text->text;
        if (src.image) node.imageOn = src.image->enabled;
        if (src.button) {
            node.pressable = src.button->pressable();
            node.covered = src.button->covered();
        }
    }
    markFirstOfOp(frame);
}

// ---- the level in play ----------------------------------------------------------------------------------

void FrameBuilder::startAttempt(const engine::Component& manager, Frame& frame) {
    if (manager.id() == attempt_) return;
    // A new attempt (every restart and next loads the scene anew).
    attempt_ = manager.id();
    // The balance at the start is the base collectOutcome subtracts from. These resets must come
    // before collectBus, or the hits of the last attempt would hide the first ones of the new
    // attempt.
    attemptCoins_ = frame.coins;
    attemptHits_ = 0;
    lastHitAt_ = -1.0;
}

void FrameBuilder::collectBus(engine::Engine& engine, const engine::SceneObject& bus, Frame& frame) {
    auto* manager = game::LevelManager::instance.getOrNull();
    auto& b = frame.bus;
    b.inPlay = true;
    b.visible = bus.activeInHierarchy();
    b.index = engine.getInt(game::keys::CurrentPlayer);
    bus.worldTransform(b.position, b.rotation);
    // `manager` needs no test here because collectLevel, the caller, has returned already when
    // there is none.
    b.level = manager->levelNumber;
    b.hits = manager->collisionCount;
    // A higher count than at the last build stamps the hit with frame.realTime. Two hits between
    // builds share one stamp.
    if (b.hits > attemptHits_) lastHitAt_ = frame.realTime;
    attemptHits_ = b.hits;
    b.lastHitAt = lastHitAt_;
    if (auto* car = bus.componentOrNull<vehicle::CarController>()) {
        b.speed = car->speed();
        b.topSpeed = car->topSpeed;
        b.steer = car->steer();
        b.throttle = car->throttle();
        // The engine volume is scaled so that 0.1 counts as full revs: 0.05 gives 0.5, and
        // anything from 0.1 up gives 1.
        b.revs = std::clamp(car->engineVolume() / 0.1f, 0.0f, 1.0f);
        b.engineVolume = car->engineVolume();
        b.idleVolume = car->idleVolume;
        b.maxVolume = car->maxVolume;
    }
    // State is read from which control shows. The names describe the controls: SeatBeltOn is on
    // screen while the belt is still open, and SeatBeltOff once it is fastened.
    b.engineOff = active(kEngineOff);
    b.engineRunning = active(kEngineOn);
    b.beltOpen = active(kSeatBeltOn);
    b.seatBelt = active(kSeatBeltOff);
    // Uses frame.sky.night, so the sky must be filled in before the level is collected.
    b.lightsOn = frame.sky.night && manager->BusLights && manager->BusLights->childCount() > 1 &&
                 manager->BusLights->child(0)->activeInHierarchy();
    b.camera = cameraOf(b.index);
}

Camera FrameBuilder::cameraOf(int bus) const {
    // Tested from the most specific view down, so a cut scene wins over a dashboard that is still
    // active.
    if (active(kAnimCam)) return Camera::CutScene;
    // The bus number comes from the saved settings. Outside 0..3 it would index into another
    // name's block, so it falls back to the driving camera.
    if (bus < 0 || bus >= 4) return Camera::Driving;
    if (active(kDashboard0 + bus)) return Camera::Dashboard;
    // Each bus has two cameras in a row: bus 2 uses Camera[4] for the close view and Camera[5] for
    // the wide one.
    if (active(kCamera0 + 2 * bus)) return Camera::Close;
    if (active(kCamera0 + 2 * bus + 1)) return Camera::Wide;
    return Camera::Driving;
}

void FrameBuilder::collectControls(Frame& frame) {
    auto& c = frame.controls;
    const bool inLevel = frame.screen == Screen::Level;
    switch (vehicle::mobileControlType()) {
        case vehicle::MobileControlType::TouchButtons:
            c.scheme = Controls::Scheme::Buttons;
            c.steering = active(kLeftBtn) || active(kRightBtn);
            break;
        case vehicle::MobileControlType::Gyro:
            c.scheme = Controls::Scheme::Tilt;
            c.steering = true;  // tilting needs no control on screen
            break;
        case vehicle::MobileControlType::SteeringWheel:
            c.scheme = Controls::Scheme::Wheel;
            c.steering = active(kSterrWheel);
            break;
    }
    if (!inLevel) {
        c.steering = false;  // the scheme chosen, no controls on screen
        return;
    }
    // Needs the level number that collectBus stored, and the screen set by collectLevel, so this
    // method runs after both.
    c.levelSteers = game::MainManager::levelSteers(frame.bus.level);
    if (const auto* gas = firstActive(kGasBtn)) {
        auto* anim = gas->componentOrNull<engine::Animator>();
        c.gasCalling = anim && anim->state == "startrace";
        // The hint is the pedal's second child; the count is checked before that child is read.
        if (gas->childCount() > 1) {
            const auto& hint = gas->children()[1];
            auto* img = hint->componentOrNull<engine::Image>();
            c.gasHint = img && img->enabled && hint->activeInHierarchy();
        }
    }
}

void FrameBuilder::collectOutcome(engine::Engine& engine, Frame& frame) {
    // If both menus were active, completion would win.
    if (active(kLevelComplete))
        frame.outcome.kind = Outcome::Kind::Complete;
    else if (active(kLevelFail))
        frame.outcome.kind = Outcome::Kind::Fail;
    if (frame.outcome.kind != Outcome::Kind::None) {
        // What the attempt brought, whatever paid it (saturating: an edited save may sit at the limits).
        frame.outcome.earned = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(frame.coins) - attemptCoins_, INT32_MIN, INT32_MAX));
        frame.outcome.balance = frame.coins;
    }
    if (active(kLoadingPanel)) {
        // The level flow waits about 3 s before it starts the load, which then takes a few frames.
        if (levelLoadSince_ < 0.0) levelLoadSince_ = engine.time();
        // After 1.6 of the 3.2 seconds the bar stands at 0.5. The cap of 0.99 keeps it from
        // looking finished while the panel is still up.
        float p = std::min(0.99f, static_cast<float>((engine.time() - levelLoadSince_) / kLevelLoadWait));
        if (engine.scenes().loadPending()) p = std::max(p, 0.95f);
        frame.loading = {true, p};
    } else {
        levelLoadSince_ = -1.0;
    }
}

void FrameBuilder::collectWorld(Frame& frame) {
    const bool night = frame.sky.night;
    auto put = [&](const WorldSlot& s) {
        WorldObject w{
            s.kind, s.id, s.draw, s.model, s.object->name(), {}, {}, s.size, colourOf(s.kind, night)};
        s.object->worldTransform(w.position, w.rotation);
        // The box's centre is an offset in the object's own axes, so it is rotated before it is
        // added. The size read here replaces the one stored at binding, so a box resized since
        // then shows correctly.
        if (s.box) {
            w.position += w.rotation * s.box->center();
            w.size = s.box->size();
        }
        frame.world.push_back(w);
    };
    for (const auto& s : slots_) {
        // Activity and the mesh switch are tested here, not at binding, because neither has to
        // trigger a new binding.
        if (!s.object->activeInHierarchy() || (s.mesh && !s.mesh->enabled)) continue;
        put(s);
    }
    const auto& b = frame.bus;
    if (b.inPlay && b.visible) {
        // Falls back to the bus's own origin when it has no trigger box; otherwise worldTransform
        // overwrites this value with the trigger's position.
        glm::vec3 body = b.position;  // the centre of the body box
        if (busTrigger_ && busTriggerBox_) {
            glm::quat q;
            busTrigger_->worldTransform(body, q);
            body += q * busTriggerBox_->center();
        }
        frame.world.push_back({Kind::Bus, busId_, Draw::None, b.index, busName_, body, b.rotation, b.size,
                               colourOf(Kind::Bus, night)});
    }
    for (const auto& s : partSlots_) {
        if (!s.object->activeInHierarchy() || (s.checkMarked && s.object->markedForDestruction()) ||
            (s.mesh && !s.mesh->enabled))
            continue;
        put(s);
    }
}

void FrameBuilder::collectLevel(engine::Engine& engine, Frame& frame) {
    auto* manager = game::LevelManager::instance.getOrNull();
    auto* bus = manager ? manager->player.getOrNull() : nullptr;
    if (!manager || !bus) {
        // Forgetting the attempt makes the next manager start a new one, with fresh coins and
        // hits.
        attempt_ = 0;
        levelLoadSince_ = -1.0;
        return;
    }
    // Replaces the screen chosen from the scene's name: a manager with a player is what makes a
    // level screen, whatever the scene is called.
    frame.screen = Screen::Level;
    startAttempt(*manager, frame);
    frame.attempt = attempt_;
    if (bus != boundBus_) bindBus(*bus);
    collectBus(engine, *bus, frame);
    if (const auto* collision = game::PlayerCollision::instance.getOrNull())
        frame.cutScene = collision->cutScenePlaying();
    // Replaces the default body box in frame.bus. It has to happen before collectWorld, which
    // gives the bus object this size.
    if (busTriggerBox_) frame.bus.size = busTriggerBox_->size();
    collectOutcome(engine, frame);
    const int n = manager->levelNumber;
    if (n >= 1 && static_cast<size_t>(n) <= manager->levels.size())
        if (auto* root = manager->levels[static_cast<size_t>(n - 1)].getOrNull()) {
            root->worldTransform(frame.bus.levelOrigin, frame.bus.levelRotation);
            // The cached road is handed out only with a level root, because its line is given in
            // that root's space.
            frame.road = road_;
        }
}

void FrameBuilder::bindBus(const engine::SceneObject& bus) {
    boundBus_ = &bus;
    busTrigger_ = nullptr;
    busTriggerBox_ = nullptr;
    busName_ = bus.name();
    // Takes its number from the same table as the world's objects, so the bus cannot share an id
    // with one of them.
    busId_ = idOf(bus);
    // The last trigger child of that name holds, as a walk over the children would leave it.
    for (const auto& child : bus.children())
        if (child->name() == "Bus_Body_Trigger")
            if (auto* box = child->componentOrNull<engine::BoxCollider>()) {
                busTrigger_ = child.get();
                busTriggerBox_ = box;
            }
}

void FrameBuilder::collectCamera(engine::Engine& engine, Frame& frame) {
    auto& cam = frame.camera;
    auto at = [&](CameraView::Mode mode, const engine::SceneObject& o) {
        cam.mode = mode;
        o.worldTransform(cam.position, cam.rotation);
        cam.fovDegrees = fovOf(mode);
    };
    // The garage camera is tried before the level's, so the menu gets a view without a level
    // manager.
    if (const auto* garage = firstActive(kGarageCam)) return at(CameraView::Mode::Garage, *garage);
    auto* manager = game::LevelManager::instance.getOrNull();
    auto* bus = manager ? manager->player.getOrNull() : nullptr;
    // With no bus, or a hidden one, the mode stays None from the reset in build.
    if (!bus || !bus->activeInHierarchy()) return;
    const int b = engine.getInt(game::keys::CurrentPlayer);
    const bool known = b >= 0 && b < 4;
    // The same order as cameraOf, so this mode and frame.bus.camera tell the same story while the
    // bus is visible. Keep the two in step.
    if (const auto* cut = firstActive(kAnimCam)) return at(CameraView::Mode::CutScene, *cut);
    if (known)
        if (const auto* dash = firstActive(kDashboard0 + b)) return at(CameraView::Mode::Dashboard, *dash);
    if (known)
        if (const auto* close = firstActive(kCamera0 + 2 * b)) return at(CameraView::Mode::Close, *close);
    if (known)
        if (const auto* wide = firstActive(kCamera0 + 2 * b + 1)) return at(CameraView::Mode::Wide, *wide);
    // Gives the bus's place and not a camera's: a front-end works out the chase view from it, with
    // `orbit` telling how.
    at(CameraView::Mode::Chase, *bus);
    for (const auto* drive : named_[kDriveCamera]) {
        if (auto* dc = drive->componentOrNull<vehicle::DrivingCamera>()) cam.orbit = dc->orbit;
        break;  // the first of that name, active or not
    }
}

// ---- the menu, the ads, the whole frame -----------------------------------------------------------------

void FrameBuilder::collectMenu(engine::Engine& engine, Frame& frame) {
    auto& g = frame.garage;
    g.inUse = engine.getInt(game::keys::CurrentPlayer);
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (engine.getInt(game::keys::playerKey(i)) == 1) mask |= 1 << i;
    // A purchase is inferred from two builds: a bus has become owned and the balance has dropped.
    // Going from mask 1 to 5 while coins fall from 2000 to 500 records bus 2 for 1500. The first
    // test skips the case where there is no earlier mask to compare with.
    if (ownedMask_ >= 0 && (mask & ~ownedMask_) && frame.coins < lastCoins_) {
        for (int i = 0; i < 4; ++i)
            if ((mask & ~ownedMask_) & (1 << i)) lastBought_ = i;
        lastBoughtFor_ = lastCoins_ - frame.coins;
        boughtAt_ = frame.realTime;
    }
    // Stored ahead of the screen test below, so the comparison is with the last build on any
    // screen and coins spent or earned elsewhere are not taken for a price.
    ownedMask_ = mask;
    lastCoins_ = frame.coins;
    g.lastBought = lastBought_;
    g.lastBoughtFor = lastBoughtFor_;
    g.boughtAt = boughtAt_;
    if (frame.screen != Screen::Menu) return;

    if (active(kTrainPanel) || active(kMainPanel))
        for (int i = 0; i < 4; ++i)
            if (active(kTrain0 + i)) g.onShow = i;
    if (g.onShow >= 0) {
        // Keeps only the shown bus's bit; a non-zero result converts to true.
        g.owned = mask & (1 << g.onShow);
        for (const auto& t : frame.texts)
            if (t.name == "Text1") std::from_chars(t.text.data(), t.text.data() + t.text.size(), g.price);
    }
    if (active(kLoadPanel)) {
        // The first half is the menu's fixed wait before the load begins; the second half the real load.
        if (menuLoadSince_ < 0.0) menuLoadSince_ = engine.time();
        // The wait fills at most half the bar: 2.9 of 5.8 seconds give 0.25. Once the load reports
        // progress that takes over, so half loaded shows as 0.75.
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
        // The cast carries the number over unchanged, so Corner must list its values in the same
        // order as the SDK's positions.
        a.corner = static_cast<AdOnScreen::Corner>(banner.position());
        const bool large = banner.size() == adsdk::AdSize::MediumRectangle300x250;
        a.widthPt = large ? 300 : 320;
        a.heightPt = large ? 250 : 50;
        frame.ads.push_back(a);
    });
    // Added after the banners because Frame::fullScreenAd looks only at the last entry.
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
        // For the other buttons keyName already views static text. Numbered ones have no key, so
        // their name comes from the arena.
        if (frame.buttons[i].arg) frame.buttons[i].keyName = at(keyNames_[i]);
    }
    for (size_t i = 0; i < frame.texts.size(); ++i) frame.texts[i].path = at(textPaths_[i]);
    for (size_t i = 0; i < frame.images.size(); ++i) frame.images[i].path = at(imagePaths_[i]);
    for (size_t i = 0; i < frame.tree.size(); ++i) frame.tree[i].path = at(treePaths_[i]);
}

void FrameBuilder::build(engine::Engine& engine, const adsdk::AdNetwork& ads, Frame& frame) {
    // Set only for the duration of the build, for pathOf calls made deep inside the UI walk, and
    // cleared at the end so that no engine pointer is kept between builds.
    engine_ = &engine;
    // Comes first because active and firstActive read the lists it fills, and the sky below
    // already asks them.
    bind(engine);
    // World, ads and the plain structs are rebuilt each time. The UI lists are left alone because
    // the walk may be skipped, and then last time's entries are reused.
    frame.world.clear();
    frame.ads.clear();
    frame.bus = {};
    frame.controls = {};
    frame.camera = {};
    frame.road = {};
    frame.garage = {};
    frame.outcome = {};
    frame.loading = {};
    frame.attempt = 0;
    frame.cutScene = false;
    frame.sceneLoad = engine.scenes().switches();

    frame.scene = engine.scenes().activeName();
    frame.frame = static_cast<int>(engine.frame());
    frame.realTime = engine.realtimeSinceStartup();
    frame.gameTime = engine.time();
    frame.coins = engine.getInt(game::keys::coin_collect);
    frame.level = engine.getInt(game::keys::levelNumber);
    frame.levelsPlayed = engine.getInt(game::keys::LevelPlayed);
    frame.soundSetting = engine.getInt(game::keys::Sound);
    frame.timeScale = engine.timeScale();
    frame.volume = engine.volume();
    frame.soundOn = engine.volume() > 0.0f;
    frame.networkOn = engine.app().internetReachable();
    frame.appInFront = ads.appState() == adsdk::AppState::Foreground;
    frame.screen = frame.scene == "Splash"     ? Screen::Splash
                   : frame.scene == "MainMenu" ? Screen::Menu
                                               : Screen::Other;

    frame.sky.material = engine.render().sky();
    frame.sky.ambient = engine.render().ambient();
    frame.sky.night = active(kNightlight);
    // A level's rain is "Rain"; the menu's sky preset has its own "rain".
    frame.sky.rain = active(kRainLevel) || active(kRainMenu);
    frame.sky.sun = active(kDirLight) || active(kDirectionLight);

    collectAds(ads, frame);
    // The UI's objects and their order change only when one is switched, added or goes.
    if (bindEveryFrame_ || &frame != walkedFrame_ || engine.worldVersion() != walkedWorld_ ||
        engine.activity() != walkedActivity_) {
        // A different Frame object also forces a walk, since the lists live in the caller's frame
        // while the sources live here and the two must come from the same walk.
        walkUi(engine, frame);
        walkedFrame_ = &frame;
        walkedWorld_ = engine.worldVersion();
        walkedActivity_ = engine.activity();
    }
    // Runs on each build, after the ads and the saved level have been read, as both affect the
    // buttons. collectLevel follows and supplies the screen and bus that the controls and the
    // world need.
    refreshUi(frame);
    collectLevel(engine, frame);
    collectControls(frame);
    collectCamera(engine, frame);
    collectWorld(frame);
    collectMenu(engine, frame);
    if (frame.screen == Screen::Splash)
        frame.loading = {true, static_cast<float>(std::min(1.0, frame.gameTime / kSplashSeconds))};
    engine_ = nullptr;
}

engine::Button* FrameBuilder::sceneButton(const Frame& frame, const Button& button) const {
    // Maps a frame's button back to the scene by its position in the vector. It has to be a
    // reference into frame.buttons: a copy lies outside that range and gives null.
    if (frame.buttons.empty() || &button < frame.buttons.data() ||
        &button >= frame.buttons.data() + frame.buttons.size())
        return nullptr;
    const auto i = static_cast<size_t>(&button - frame.buttons.data());
    // scene_ belongs to the latest walk, so a frame with more buttons than that walk found gets
    // null instead of a read past the end.
    return i < scene_.size() ? scene_[i] : nullptr;
}

}  // namespace view
