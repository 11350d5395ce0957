#include "terminal/level_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "terminal/panel_painter.h"
#include "runner/scene_query.h"
#include "level/level_manager.h"
#include "game/saved_keys.h"
#include "platform/engine/animator.h"
#include "platform/engine/image.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/mobile_control_type.h"

namespace app {
namespace {

constexpr int kHudWidth = 38;
// The panels that come up over the road, in the order they are drawn.
constexpr std::string_view kPanels[] = {"levelCompleteMenu", "levelFailMenu", "pauseMenu", "SelectControls",
                                        "settingpanel"};

uint32_t hash(int a, int b) {
    uint32_t h =
        static_cast<uint32_t>(a) * 0x9E3779B1u ^ (static_cast<uint32_t>(b) + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

bool isPanel(const engine::SceneObject& o) {
    for (auto name : kPanels)
        if (o.name() == name) return true;
    return o.name() == "goodJobMenu" || o.name() == "loadingPanel" || o.name() == "fadepanel" ||
           o.name() == "fadeImage";
}

// Heading of a forward vector as a glyph pointing that way on the map (+z is up the screen).
char arrow(glm::vec3 f) {
    float a = std::atan2(f.x, f.z);  // 0 = up, positive to the right
    int octant = static_cast<int>(std::lround(a / (3.14159265f / 4.0f))) & 7;
    return "^/>\\v/<\\"[octant];
}

std::string gauge(float value, int width) {
    std::string g(static_cast<size_t>(width), '-');
    int mid = width / 2;
    g[static_cast<size_t>(mid)] = '|';
    int at = std::clamp(mid + static_cast<int>(std::lround(value * static_cast<float>(mid))), 0, width - 1);
    g[static_cast<size_t>(at)] = '*';
    return "[" + g + "]";
}

std::string bar(float fraction, int width) {
    int filled = std::clamp(static_cast<int>(std::lround(fraction * static_cast<float>(width))), 0, width);
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(width - filled), '.') + "]";
}

engine::SceneObject* levelRoot(game::LevelManager& manager) {
    if (manager.levelNumber < 1 || static_cast<size_t>(manager.levelNumber) > manager.levels.size())
        return nullptr;
    return manager.levels[static_cast<size_t>(manager.levelNumber - 1)].getOrNull();
}

const engine::BoxCollider* firstBox(const engine::SceneObject& o) {
    if (auto b = o.getComponent<engine::BoxCollider>().getOrNull()) return b;
    for (const auto& c : o.children())
        if (const auto* b = firstBox(*c)) return b;
    return nullptr;
}

char glyphFor(const std::string& name) {
    struct G {
        std::string_view part;
        char ch;
    };
    constexpr G table[] = {{"walker", '@'}, {"Car", 'c'},   {"windmill", 'T'},
                           {"blades", '*'}, {"cubes", 'o'}, {"Prop", '^'}};
    for (const auto& g : table)
        if (name.find(g.part) != std::string::npos) return g.ch;
    return '+';
}

}  // namespace

LevelView::View LevelView::currentView(engine::Engine& engine) {
    auto& scenes = engine.scenes();
    if (scenes.findActive("AnimCam")) return View::CutScene;
    int b = engine.getInt(game::keys::CurrentPlayer);
    if (scenes.findActive("dashboard[" + std::to_string(b) + "]")) return View::Dashboard;
    if (scenes.findActive("Camera[" + std::to_string(2 * b) + "]")) return View::Close;
    if (scenes.findActive("Camera[" + std::to_string(2 * b + 1) + "]")) return View::Wide;
    return View::Driving;
}

const char* LevelView::viewName(View view) {
    switch (view) {
        case View::Driving:
            return "driving camera";
        case View::Close:
            return "chase camera (close)";
        case View::Wide:
            return "side camera (wide)";
        case View::Dashboard:
            return "dashboard";
        case View::CutScene:
            return "cut scene";
    }
    return "";
}

const scenes::LevelPlan* LevelView::plan(int levelNumber) {
    if (levelNumber < 1 || levelNumber > scenes::kLevelCount) return nullptr;
    if (!plan_ || plan_->number != levelNumber) plan_ = scenes::planLevel(levelNumber);
    return &*plan_;
}

void LevelView::paint(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive, int hudTop) {
    auto* manager = game::LevelManager::instance.getOrNull();
    SceneQuery scene(ctx.engine);
    const bool night = scene.active("nightlight");
    const View view = currentView(ctx.engine);

    const int mapW = w - kHudWidth - 1;
    Map map{x, y, mapW, h, 1.5f, 0.75f, static_cast<float>(x + mapW / 2), static_cast<float>(y + h * 2 / 3),
            {}};
    switch (view) {
        case View::Close:
            map.sx = 3.0f;
            break;
        case View::Wide:
        case View::CutScene:
            map.sx = 0.75f;
            break;
        case View::Dashboard:
            map.sx = 2.5f;
            map.ay = static_cast<float>(y + h - 9);
            break;
        case View::Driving:
            break;
    }
    map.sy = map.sx * 0.5f;

    engine::SceneObject* bus = manager ? manager->player.getOrNull() : nullptr;
    if (bus) map.centre = bus->position();
    paintMap(ctx, map, manager ? levelRoot(*manager) : nullptr, night);
    if (bus && bus->activeInHierarchy()) {
        if (night && manager && manager->BusLights && manager->BusLights->childCount() > 1 &&
            manager->BusLights->child(0)->activeInHierarchy())
            paintHeadlights(ctx, map, *bus);
        paintBus(ctx, map, *bus);
    }
    if (scene.active("Rain")) paintRain(ctx, map);
    if (view == View::Dashboard) paintDashboard(ctx, map, drive);
    if (view == View::CutScene) ctx.canvas.centred(map.x, map.y + 1, map.w, " CUT SCENE ", Style::Title);
    if (scene.active("fadepanel") || scene.active("fadeImage")) {
        // Fading out: the road goes dark behind the panel.
        for (int j = 0; j < map.h; ++j)
            for (int i = 0; i < map.w; ++i)
                if ((i + j + ctx.frame / 4) % 3 != 0)
                    ctx.canvas.put(map.x + i, map.y + j, ' ', Style::Normal);
    }

    for (int j = 0; j < h; ++j) ctx.canvas.put(x + mapW, y + j, '|', Style::Frame);
    hudTop = std::clamp(hudTop, 0, h / 2);
    paintHud(ctx, x + mapW + 1, y + hudTop, kHudWidth, h - hudTop, drive);
    paintPanels(ctx, map.x, map.y, map.w, map.h);
}

void LevelView::paintMap(PaintContext& ctx, const Map& map, engine::SceneObject* root, bool night) {
    const scenes::LevelPlan* p =
        plan(game::LevelManager::instance ? game::LevelManager::instance->levelNumber : 0);
    glm::vec3 rootPos = root ? root->position() : glm::vec3(0.0f);
    glm::quat rootRot = root ? root->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const Style grass = night ? Style::NightGrass : Style::Grass;
    const Style road = night ? Style::NightRoad : Style::Road;
    for (int j = 0; j < map.h; ++j) {
        for (int i = 0; i < map.w; ++i) {
            const int cx = map.x + i, cy = map.y + j;
            glm::vec3 world{map.centre.x + (static_cast<float>(cx) - map.ax) / map.sx, 0.0f,
                            map.centre.z + (map.ay - static_cast<float>(cy)) / map.sy};
            // Texture and marks are fixed to the world, so they scroll as the bus moves.
            // (counted in whole cells from the bus's cell, so rounding cannot repeat a row)
            int wx = static_cast<int>(std::lround(map.centre.x * map.sx)) + (cx - static_cast<int>(map.ax));
            int wz = static_cast<int>(std::lround(map.centre.z * map.sy)) + (static_cast<int>(map.ay) - cy);
            char ch = hash(wx, wz) % 17 == 0 ? (night ? '.' : '"') : ' ';
            Style style = grass;
            if (p && root) {
                glm::vec3 local = glm::conjugate(rootRot) * (world - rootPos);
                if (local.z >= 0.0f && local.z <= p->roadLength) {
                    float dx = local.x - scenes::roadCentre(p->number, local.z).x;
                    float half = p->roadWidth * 0.5f;
                    if (std::abs(dx) <= half) {
                        style = road;
                        ch = ' ';
                        if (std::abs(dx) * map.sx < 0.5f &&
                            static_cast<int>(std::floor(local.z / 3.0f)) % 2 == 0) {
                            ch = '|';
                            style = night ? Style::NightRoad : Style::RoadMark;
                        } else if (half - std::abs(dx) < 1.0f / map.sx) {
                            ch = ':';
                        }
                    }
                }
            }
            ctx.canvas.put(cx, cy, ch, style);
        }
    }
    if (root && root->activeInHierarchy()) paintObjects(ctx, map, *root);
}

void LevelView::paintObjects(PaintContext& ctx, const Map& map, const engine::SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    // The road itself is drawn from the level's plan; its segments carry no box.
    if (o.name() == "Road") return;
    if (const auto* box = o.getComponent<engine::BoxCollider>().getOrNull()) {
        const std::string& tag = o.tag();
        if (tag == "GameOver")
            paintBox(ctx, map, o, *box, '#', Style::Obstacle);
        else if (tag == "finishline")
            paintBox(ctx, map, o, *box, '#', Style::Finish, true);
        else if (tag == "Anim" || tag == "Animate")
            paintBox(ctx, map, o, *box, tag == "Anim" ? '?' : '!', Style::Trigger, true);
        else if (tag == "Object_stop")
            paintBox(ctx, map, o, *box, '@', Style::Walker);
        else if (box->isTrigger)
            paintBox(ctx, map, o, *box, '.', Style::Scenery);
        else
            paintBox(ctx, map, o, *box, 'X', Style::Scenery);
    } else if (auto mesh = o.getComponent<engine::MeshRenderer>().getOrNull();
               mesh && mesh->enabled && o.name() != "FinishBanner") {
        glm::vec3 p = o.position();
        int cx = static_cast<int>(std::lround(map.ax + (p.x - map.centre.x) * map.sx));
        int cy = static_cast<int>(std::lround(map.ay - (p.z - map.centre.z) * map.sy));
        if (cx >= map.x && cx < map.x + map.w && cy >= map.y && cy < map.y + map.h)
            ctx.canvas.put(cx, cy, glyphFor(o.name()),
                           o.name().find("walker") != std::string::npos ? Style::Walker : Style::Scenery);
    }
    for (const auto& c : o.children()) paintObjects(ctx, map, *c);
}

void LevelView::paintBox(PaintContext& ctx, const Map& map, const engine::SceneObject& o,
                         const engine::BoxCollider& box, char ch, Style style, bool checkered) {
    const glm::quat rot = o.rotation();
    const glm::vec3 centre = o.position() + rot * box.center;
    const glm::vec3 half = box.size * 0.5f;
    // The cells whose centres fall inside the box, seen from above.
    float reach = std::hypot(half.x, half.z);
    int x0 = static_cast<int>(std::floor(map.ax + (centre.x - reach - map.centre.x) * map.sx));
    int x1 = static_cast<int>(std::ceil(map.ax + (centre.x + reach - map.centre.x) * map.sx));
    int y0 = static_cast<int>(std::floor(map.ay - (centre.z + reach - map.centre.z) * map.sy));
    int y1 = static_cast<int>(std::ceil(map.ay - (centre.z - reach - map.centre.z) * map.sy));
    x0 = std::max(x0, map.x);
    x1 = std::min(x1, map.x + map.w - 1);
    y0 = std::max(y0, map.y);
    y1 = std::min(y1, map.y + map.h - 1);
    bool any = false;
    const glm::quat inverse = glm::conjugate(rot);
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            glm::vec3 world{map.centre.x + (static_cast<float>(cx) - map.ax) / map.sx, centre.y,
                            map.centre.z + (map.ay - static_cast<float>(cy)) / map.sy};
            glm::vec3 local = inverse * (world - centre);
            if (std::abs(local.x) > half.x || std::abs(local.z) > half.z) continue;
            any = true;
            ctx.canvas.put(cx, cy, checkered && (cx + cy) % 2 ? ' ' : ch, style);
        }
    if (!any) {
        // Smaller than a cell at this zoom: a glyph where it stands.
        int cx = static_cast<int>(std::lround(map.ax + (centre.x - map.centre.x) * map.sx));
        int cy = static_cast<int>(std::lround(map.ay - (centre.z - map.centre.z) * map.sy));
        if (cx >= map.x && cx < map.x + map.w && cy >= map.y && cy < map.y + map.h)
            ctx.canvas.put(cx, cy, ch, style);
    }
}

void LevelView::paintBus(PaintContext& ctx, const Map& map, engine::SceneObject& bus) {
    const auto* box = firstBox(bus);
    if (!box) return;
    auto holder = box->gameObject();
    paintBox(ctx, map, *holder, *box, '=', Style::Bus);
    // The windscreen end shows which way the bus faces.
    glm::vec3 f = bus.forward();
    glm::vec3 front = holder->position() + holder->rotation() * box->center + f * (box->size.z * 0.5f - 0.6f);
    int cx = static_cast<int>(std::lround(map.ax + (front.x - map.centre.x) * map.sx));
    int cy = static_cast<int>(std::lround(map.ay - (front.z - map.centre.z) * map.sy));
    if (cx >= map.x && cx < map.x + map.w && cy >= map.y && cy < map.y + map.h)
        ctx.canvas.put(cx, cy, arrow(f), Style::Bus);
}

void LevelView::paintHeadlights(PaintContext& ctx, const Map& map, const engine::SceneObject& bus) {
    const glm::vec3 f = bus.forward();
    const glm::vec3 right{f.z, 0.0f, -f.x};
    const glm::vec3 origin = bus.position() + f * 5.0f;
    for (int j = 0; j < map.h; ++j)
        for (int i = 0; i < map.w; ++i) {
            const int cx = map.x + i, cy = map.y + j;
            glm::vec3 world{map.centre.x + (static_cast<float>(cx) - map.ax) / map.sx, 0.0f,
                            map.centre.z + (map.ay - static_cast<float>(cy)) / map.sy};
            glm::vec3 d = world - glm::vec3(origin.x, 0.0f, origin.z);
            float along = glm::dot(d, f), across = std::abs(glm::dot(d, right));
            if (along < 0.0f || along > 28.0f || across > 1.4f + along * 0.3f) continue;
            const auto& cell = ctx.canvas.at(cx, cy);
            if (cell.style == Style::NightRoad || cell.style == Style::NightGrass)
                ctx.canvas.put(cx, cy, cell.ch, Style::Headlight);
        }
}

void LevelView::paintRain(PaintContext& ctx, const Map& map) {
    // Drops fall down and a little to the left, two rows a step.
    const int t = static_cast<int>(ctx.frame / 3);
    for (int j = 0; j < map.h; ++j)
        for (int i = 0; i < map.w; ++i)
            if (hash(i + t, j - 2 * t) % 23 == 0 && ctx.canvas.at(map.x + i, map.y + j).style != Style::Bus)
                ctx.canvas.put(map.x + i, map.y + j, '/', Style::Rain);
}

void LevelView::paintDashboard(PaintContext& ctx, const Map& map, const DriveInput& drive) {
    auto& c = ctx.canvas;
    const int top = map.y + map.h - 7;
    c.box(map.x + 2, top, map.w - 4, 7, Style::Frame, "Dashboard");
    auto* manager = game::LevelManager::instance.getOrNull();
    auto* car = manager && manager->player
                    ? manager->player->getComponent<vehicle::CarController>().getOrNull()
                    : nullptr;
    float speed = car ? car->speed() : 0.0f;
    char line[96];
    std::snprintf(line, sizeof line, "Speed %3d km/h %s",
                  static_cast<int>(std::lround(std::abs(speed) * 3.6f)),
                  bar(car ? std::abs(speed) / car->topSpeed : 0.0f, 24).c_str());
    c.text(map.x + 5, top + 2, line, Style::Label, map.w - 8);
    std::snprintf(line, sizeof line, "Revs           %s",
                  bar(car ? car->engineVolume() / 0.1f : 0.0f, 24).c_str());
    c.text(map.x + 5, top + 3, line, Style::Label, map.w - 8);
    std::snprintf(line, sizeof line, "Wheel          %s",
                  gauge(car ? car->steer() : drive.steer(), 23).c_str());
    c.text(map.x + 5, top + 4, line, Style::Label, map.w - 8);
    c.text(map.x + 5, top + 5, speed < -0.1f ? "Gear R" : "Gear D", Style::Key);
}

void LevelView::paintHud(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive) {
    auto& c = ctx.canvas;
    SceneQuery scene(ctx.engine);
    auto* manager = game::LevelManager::instance.getOrNull();
    auto* car = manager && manager->player
                    ? manager->player->getComponent<vehicle::CarController>().getOrNull()
                    : nullptr;
    int row = y;
    auto line = [&](const std::string& s, Style style = Style::Label) {
        if (row < y + h) c.text(x + 1, row, s, style, w - 2);
        ++row;
    };
    std::string level = scene.text("Lvl_num");
    line("LEVEL " + (level.empty() ? std::string("-") : level), Style::Title);
    line("Hits       " + scene.text("HitsCout") + " of 3",
         scene.text("HitsCout") == "0" ? Style::Label : Style::Warning);
    float speed = car ? car->speed() : 0.0f;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Speed    %4d km/h%s",
                  static_cast<int>(std::lround(std::abs(speed) * 3.6f)), speed < -0.1f ? " (reverse)" : "");
    line(buf);
    if (scene.active("EngineOff")) line("Engine     off", Style::Warning);
    if (scene.active("EngineOn")) line("Engine     running", Style::Good);
    if (scene.active("SeatBeltOn")) line("Seat belt  not fastened", Style::Warning);
    if (scene.active("SeatBeltOff")) line("Seat belt  fastened", Style::Good);
    line(std::string("View       ") + viewName(currentView(ctx.engine)));
    ++row;

    const auto scheme = vehicle::mobileControlType();
    bool steering = true;
    switch (scheme) {
        case vehicle::MobileControlType::TouchButtons:
            line("Controls: buttons", Style::Title);
            steering = scene.active("LeftBtn") || scene.active("RightBtn");
            line(steering ? " Left/Right  steer while held" : " (no steering on this level)", Style::Dim);
            break;
        case vehicle::MobileControlType::Gyro:
            line("Controls: tilt", Style::Title);
            line(" Left/Right  tilt the phone", Style::Dim);
            std::snprintf(buf, sizeof buf, " Tilt %+3.0f  ", drive.tiltAngle());
            line(buf + gauge(drive.tiltAngle() / DriveInput::kTiltMax, 15), Style::Key);
            break;
        case vehicle::MobileControlType::SteeringWheel:
            line("Controls: steering wheel", Style::Title);
            steering = scene.active("SterrWheel");
            line(steering ? " Left/Right  turn the wheel" : " (no steering on this level)", Style::Dim);
            if (steering) {
                std::snprintf(buf, sizeof buf, " Wheel %+4.0f ", drive.wheelAngle());
                line(buf + gauge(drive.wheelAngle() / DriveInput::kWheelMax, 15), Style::Key);
            }
            break;
    }
    line(" Up gas      Down brake/reverse", Style::Dim);
    if (car) line(" Steer " + gauge(car->steer(), 23), Style::Key);
    if (manager && manager->player) {
        // The gas control draws attention to itself once the bus may go, with a hint on level 1.
        auto gas = ctx.engine.scenes().findActive("GasBtn");
        auto anim = gas ? gas->getComponent<engine::Animator>().getOrNull() : nullptr;
        if (anim && anim->state == "startrace" && (ctx.frame / 20) % 2 == 0)
            line(" >>> GAS <<<  press Up", Style::Good);
        else if (anim && anim->state == "startrace")
            line("", Style::Good);
        if (gas && gas->childCount() > 1)
            if (auto hint = gas->child(1)->getComponent<engine::Image>().getOrNull();
                hint && hint->enabled && gas->child(1)->activeInHierarchy())
                line(" Hint: hold Up to drive", Style::Key);
    }
    ++row;

    // The HUD's own buttons, as the scene has them.
    auto hud = ctx.engine.scenes().findActive("HUD");
    if (!hud) return;
    PanelPainter painter(ctx, [](const engine::SceneObject& o) {
        return isPanel(o) || o.name() == "Lvl_num" || o.name() == "HitsCout";
    });
    painter.paint(*hud, x + 1, row, w - 2, y + h - row);
}

void LevelView::paintPanels(PaintContext& ctx, int x, int y, int w, int h) {
    auto& scenes = ctx.engine.scenes();
    PanelPainter painter(ctx);
    for (auto name : kPanels)
        if (auto panel = scenes.findActive(std::string(name))) painter.dialog(*panel, x, y, w, h, 48);
    if (auto praise = scenes.findActive("goodJobMenu")) {
        ctx.canvas.box(x + (w - 24) / 2, y + 2, 24, 3, Style::Good);
        ctx.canvas.centred(x + (w - 24) / 2, y + 3, 24, PanelPainter::title(*praise), Style::Good);
    }
    if (scenes.findActive("loadingPanel")) {
        paintLoading(ctx, x, y, w, h);
    } else {
        loadingSince_ = -1.0;
    }
}

void LevelView::paintLoading(PaintContext& ctx, int x, int y, int w, int h) {
    // The level flow waits 3 s before it starts the load, which then takes a few frames.
    if (loadingSince_ < 0.0) loadingSince_ = ctx.engine.time();
    float progress = std::min(0.99f, static_cast<float>((ctx.engine.time() - loadingSince_) / 3.2));
    if (ctx.engine.scenes().loadPending()) progress = std::max(progress, 0.95f);
    const int bw = std::min(50, w - 4);
    const int bx = x + (w - bw) / 2, by = y + h / 2 - 2;
    ctx.canvas.box(bx, by, bw, 5, Style::Frame, "Loading");
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(progress * 100.0f));
    ctx.canvas.bar(bx + 2, by + 2, bw - 10, progress);
    ctx.canvas.text(bx + bw - 7, by + 2, pct, Style::Label);
}

}  // namespace app
