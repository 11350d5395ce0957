/*
 * Builds the page's JSON from two sources: the view that builder_ fills, and a walk over the live
 * scene. frame() refills view_, nests its flat UI list, then lets world() visit the active roots
 * and stamp what it draws in sent_ with the engine's frame number. Entries left with another stamp
 * are reported as gone and dropped. That sweep must follow the walk, and it can only notice a loss
 * once the engine's frame number has moved on.
 */
#include "web/scene_export.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/saved_keys.h"
#include "level/level_manager.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/light.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/vehicle/driving_camera.h"
#include "platform/vehicle/mobile_control_type.h"
#include "scenes/level_plan.h"

namespace web {
namespace {

using engine::SceneObject;

// Four decimals are plenty for drawing and keep the frame's text short.
double r4(float v) {
    // Rounding is done in double so that 0.1f comes out as 0.1 and not as its longer float
    // expansion. A tiny negative such as -0.00001 rounds to -0.0, which equals 0.0 and is swapped
    // for it, keeping the sign out of the text.
    double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}
nlohmann::json vec(glm::vec3 v) {
    return {r4(v.x), r4(v.y), r4(v.z)};
}
nlohmann::json quat(glm::quat q) {
    // The order is x, y, z, w, while glm's own constructor takes w first.
    return {r4(q.x), r4(q.y), r4(q.z), r4(q.w)};
}
nlohmann::json colour(glm::vec4 c) {
    return {r4(c.r), r4(c.g), r4(c.b), r4(c.a)};
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The number in "name[3]", or -1.
int indexIn(std::string_view name) {
    auto open = name.find('[');
    // An empty name stops at the first test, so back() is not called on it. "cubes[12]" gives 12;
    // a non-digit between the brackets gives -1.
    if (open == std::string_view::npos || name.back() != ']') return -1;
    int n = 0;
    for (size_t i = open + 1; i + 1 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// What kind of thing the page draws for an object with a mesh, by the names the layouts give them.
std::string_view meshKind(const SceneObject& o) {
    const std::string& n = o.name();
    // The first match wins, so the order matters: a road segment stays "road" whatever its tag,
    // and the "GameOver" tag outranks the names below it.
    if (startsWith(n, "RoadSegment")) return "road";
    if (o.tag() == "GameOver") return "obstacle";
    if (n == "FinishBanner") return "banner";
    if (startsWith(n, "mesh[") || startsWith(n, "Train[")) return "bus";
    if (n == "Interior") return "interior";
    if (n == "walker") return "walker";
    if (n == "loopCar") return "car";
    if (startsWith(n, "windmill[")) return "windmill";
    if (n == "blades") return "blades";
    // The name must be longer than the suffix: "TreeProp" is a prop, a bare "Prop" is a "thing".
    if (n.size() > 4 && n.compare(n.size() - 4, 4, "Prop") == 0) return "prop";
    return "thing";
}

}  // namespace

void SceneExport::reset() {
    // The keys are object addresses, which a newly loaded scene may use again for other objects.
    // nextId_ is left running, so numbers given out before the reset do not come back with another
    // meaning.
    ids_.clear();
    sent_.clear();
    fresh_ = true;
}

int SceneExport::idOf(const SceneObject& object) {
    auto [it, added] = ids_.try_emplace(&object, nextId_);
    if (added) ++nextId_;
    return it->second;
}

nlohmann::json SceneExport::ui(const std::vector<view::UiNode>& tree) {
    // Parents come before their children: built from the last node back, each node is whole when it is
    // handed to its parent (children gathered in reverse, then put back in scene order).
    std::vector<nlohmann::json> nodes(tree.size());
    std::vector<nlohmann::json> children(tree.size(), nlohmann::json::array());
    nlohmann::json roots = nlohmann::json::array();
    // For A with children B and C, C is visited first, then B, leaving A's list as C, B; reversing
    // it on reaching A restores B, C.
    for (size_t i = tree.size(); i-- > 0;) {
        const auto& t = tree[i];
        nlohmann::json& node = nodes[i];
        node["n"] = t.name;
        node["p"] = t.path;
        if (t.hasText) node["t"] = t.text;
        if (t.hasImage) node["img"] = t.imageOn;
        if (t.isButton) {
            node["op"] = t.op;
            // A null argument tells a button without one from a button whose argument is 0.
            node["arg"] = t.arg ? nlohmann::json(*t.arg) : nlohmann::json(nullptr);
            node["ok"] = t.pressable;
            if (t.locked) node["locked"] = true;
            if (t.covered) node["covered"] = true;
            if (t.night) node["night"] = true;
            if (t.rain) node["rain"] = true;
        }
        if (!children[i].empty()) {
            std::reverse(children[i].begin(), children[i].end());
            node["c"] = std::move(children[i]);
        }
        // This relies on a parent's index being lower than its child's: a parent already visited
        // has handed its list over, and a late child would be lost. A negative index marks a root.
        auto& into = t.parent >= 0 ? children[static_cast<size_t>(t.parent)] : roots;
        into.push_back(std::move(node));
    }
    std::reverse(roots.begin(), roots.end());
    return roots;
}

void SceneExport::world(const SceneObject& o, nlohmann::json& out) {
    // Leaving here skips the whole subtree. Its old stamps then make frame() report those ids as
    // gone, and if the objects become active again they are sent in full under the same ids.
    if (!o.activeInHierarchy() || o.markedForDestruction()) return;
    glm::vec3 p;
    glm::quat q;
    const uint64_t now = game_.engine().frame();
    auto put = [&](std::string_view kind, glm::vec3 size, int index) {
        o.worldTransform(p, q);
        const int id = idOf(o);
        auto [it, added] = sent_.try_emplace(id, Sent{p, q, now});
        // Only position and rotation are compared, and exactly; a change of size or kind alone
        // sends nothing.
        const bool moved = !added && (it->second.p != p || it->second.q != q);
        // The stamp is renewed even for an object that stands still, or frame() would take it for
        // gone.
        it->second = Sent{p, q, now};
        if (!added && !moved) return;
        nlohmann::json j = {{"id", id}, {"k", kind}, {"p", vec(p)}, {"q", quat(q)}, {"s", vec(size)}};
        if (index >= 0) j["i"] = index;
        out.push_back(std::move(j));
    };
    const std::string& n = o.name();
    auto mesh = o.getComponent<engine::MeshRenderer>().getOrNull();
    auto box = o.getComponent<engine::BoxCollider>().getOrNull();
    if (mesh) {
        // A disabled mesh is not stamped, so it disappears from the page, but its children are
        // still walked below.
        if (mesh->enabled) {
            std::string_view kind = meshKind(o);
            glm::vec3 size = box ? box->size() : glm::vec3(1.0f);
            int index = -1;
            if (kind == "road") {
                auto* lm = game::LevelManager::instance.getOrNull();
                int level = lm ? lm->levelNumber : 0;
                // "RoadSegment 7" picks road[7] of the level's plan. Without a level manager the
                // level is 0, which fails the range check and keeps the collider's size, or 1 on
                // each axis.
                size_t seg = std::strtoul(n.c_str() + std::string_view("RoadSegment ").size(), nullptr, 10);
                if (level >= 1 && level <= scenes::kLevelCount && seg < scenes::planLevel(level).road.size())
                    size = scenes::planLevel(level).road[seg].size;
            } else if (kind == "bus") {
                // The mesh's grandparent is taken as the bus and its second child as the trigger
                // volume; if a link is missing, the size found above stands.
                index = indexIn(n);
                // The body's length comes from the bus's trigger volume (the garage models have none).
                if (auto bus = o.parent().getOrNull() ? o.parent()->parent().getOrNull() : nullptr)
                    if (bus->childCount() > 1)
                        if (auto t = bus->child(1)->getComponent<engine::BoxCollider>().getOrNull())
                            size = t->size();
            }
            put(kind, size, index);
        }
    } else if (o.tag() == "finishline" && box) {
        put("finish", box->size(), -1);
    } else if (startsWith(n, "cubes[") || startsWith(n, "dropcubes[")) {
        put("cube", glm::vec3(1.0f), -1);
    } else if (startsWith(n, "Walls[")) {
        put("walls", glm::vec3(1.0f), indexIn(n));
    } else if (n == "HeadLightLeft" || n == "HeadLightRight" || n == "TailLights") {
        put(n == "TailLights" ? "taillight" : "headlight", glm::vec3(1.0f), -1);
    }
    for (const auto& c : o.children()) world(*c, out);
}

nlohmann::json SceneExport::camera() {
    auto& scenes = game_.engine().scenes();
    glm::vec3 p;
    glm::quat q;
    auto at = [&](const char* mode, const SceneObject& o) {
        o.worldTransform(p, q);
        return nlohmann::json{{"mode", mode}, {"p", vec(p)}, {"q", quat(q)}};
    };
    // The garage camera wins over the rest and needs no bus, so this answer carries no "bus" or
    // "busQ".
    if (auto garage = scenes.findActive("GarageCam")) return at("garage", *garage);
    auto* lm = game::LevelManager::instance.getOrNull();
    auto* bus = lm ? lm->player.getOrNull() : nullptr;
    if (!bus || !bus->activeInHierarchy()) return {{"mode", "none"}};
    nlohmann::json cam;
    // Each bus has one dashboard and two outside cameras: bus 3 uses dashboard[3], Camera[6] for
    // close and Camera[7] for wide. The first active one in the order tested decides the mode, and
    // chase is left when none is.
    const int b = game_.engine().getInt(game::keys::CurrentPlayer);
    const std::string idx = std::to_string(b);
    if (auto cut = scenes.findActive("AnimCam")) {
        cam = at("cut", *cut);
    } else if (auto dash = scenes.findActive("dashboard[" + idx + "]")) {
        cam = at("dashboard", *dash);
    } else if (auto close = scenes.findActive("Camera[" + std::to_string(2 * b) + "]")) {
        cam = at("close", *close);
    } else if (auto wide = scenes.findActive("Camera[" + std::to_string(2 * b + 1) + "]")) {
        cam = at("wide", *wide);
    } else {
        bool orbit = true;
        if (auto drive = scenes.find("DriveCamera"))
            if (auto dc = drive->getComponent<vehicle::DrivingCamera>().getOrNull()) orbit = dc->orbit;
        cam = at("chase", *bus);
        cam["orbit"] = orbit;
    }
    // p and q are shared with at(), which has already copied the camera's pose into cam, so they
    // can be overwritten here.
    bus->worldTransform(p, q);
    cam["bus"] = vec(p);
    cam["busQ"] = quat(q);
    return cam;
}

nlohmann::json SceneExport::frame() {
    auto& e = game_.engine();
    builder_.build(e, game_.ads(), view_);
    const view::Frame& v = view_;
    nlohmann::json f;
    f["scene"] = v.scene;
    f["frame"] = v.frame;
    f["time"] = v.realTime;
    f["timeScale"] = e.timeScale();
    f["volume"] = e.volume();
    f["sky"] = v.sky.material;
    f["ambient"] = colour(v.sky.ambient);
    f["controlType"] = vehicle::controlTypeName(vehicle::mobileControlType());
    f["night"] = v.sky.night;
    f["rain"] = v.sky.rain;
    f["coins"] = v.coins;
    f["progress"] = e.getInt(game::keys::LevelPlayed);
    f["sound"] = e.getInt(game::keys::Sound);

    f["ui"] = ui(v.tree);
    nlohmann::json world = nlohmann::json::array();
    e.scenes().forEachRoot([&](const SceneObject& root) {
        if (!root.activeInHierarchy() || root.markedForDestruction()) return;
        // The local JSON array hides the method of the same name, hence this->.
        this->world(root, world);
    });
    f["world"] = std::move(world);
    nlohmann::json gone = nlohmann::json::array();
    const uint64_t now = e.frame();
    for (auto it = sent_.begin(); it != sent_.end();) {
        if (it->second.frame != now) {
            gone.push_back(it->first);
            // Dropping the entry makes the object count as new if it returns.
            it = sent_.erase(it);
        } else {
            ++it;
        }
    }
    // Ids in increasing order: an unordered map must not decide what the page reads.
    std::sort(gone.begin(), gone.end());
    f["gone"] = std::move(gone);
    // After reset() sent_ starts empty, so "gone" cannot name the old objects; this flag, true for
    // one frame, is what tells the page to drop them.
    f["reset"] = fresh_;
    fresh_ = false;
    f["camera"] = camera();

    if (const auto& bus = v.bus; bus.inPlay) {
        f["level"] = bus.level;
        f["hits"] = bus.hits;
        f["car"] = {{"speed", r4(bus.speed)},   {"throttle", r4(bus.throttle)},
                    {"steer", r4(bus.steer)},   {"idle", r4(bus.idleVolume)},
                    {"max", r4(bus.maxVolume)}, {"engine", r4(bus.engineVolume)},
                    {"top", r4(bus.topSpeed)}};
        if (v.cutScene) f["cutScene"] = true;
    }
    // Any outcome other than None and Complete reads as "fail".
    if (v.outcome.kind != view::Outcome::Kind::None)
        f["outcome"] = {{"kind", v.outcome.kind == view::Outcome::Kind::Complete ? "complete" : "fail"},
                        {"earned", v.outcome.earned},
                        {"balance", v.outcome.balance}};
    if (v.loading.shown) f["load"] = r4(v.loading.progress);

    nlohmann::json banners = nlohmann::json::array();
    // Null stands when no full-screen ad is up; with several, the last one in the list is named.
    f["adOnScreen"] = nullptr;
    for (const auto& ad : v.ads) {
        if (ad.fullScreen) {
            const auto format = ad.format == view::AdOnScreen::Format::Interstitial
                                    ? adsdk::Format::Interstitial
                                : ad.format == view::AdOnScreen::Format::Rewarded ? adsdk::Format::Rewarded
                                                                                  : adsdk::Format::AppOpen;
            f["adOnScreen"] = adsdk::traceName(format);
            continue;
        }
        // A height of 250 means the medium rectangle, and any other height is reported as the
        // 320x50 banner.
        const auto size =
            ad.heightPt == 250 ? adsdk::AdSize::MediumRectangle300x250 : adsdk::AdSize::Banner320x50;
        // The cast relies on `corner` holding the same numbers as adsdk::AdPosition.
        banners.push_back({{"id", ad.id},
                           {"size", adsdk::traceName(size)},
                           {"position", adsdk::traceName(static_cast<adsdk::AdPosition>(ad.corner))}});
    }
    f["banners"] = std::move(banners);
    return f;
}

}  // namespace web
