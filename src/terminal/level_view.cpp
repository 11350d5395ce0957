/*
 * Draws the level screen as text cells: a top-down map on the left, a one-column divider and a HUD
 * column on the right. paint() sets up one Map, holding the scale, the bus's anchor cell and the
 * world point under it, and the map layers share it to convert between world positions and cells.
 * Layers go onto the same canvas from the ground up, and some read the style already in a cell to
 * decide whether to draw, so their order matters. The HUD is written downwards from a running row,
 * and dialogs and the loading box go over the map at the end.
 */
#include "terminal/level_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/panel_painter.h"

namespace terminal {
namespace {

constexpr int kHudWidth = 38;
// The HUD on a terminal narrower than 110 columns: the map keeps most of an 80-column screen.
constexpr int kSlimHudWidth = 24;
// The panels that come up over the road, in the order they are drawn.
constexpr std::string_view kPanels[] = {"levelCompleteMenu", "levelFailMenu", "pauseMenu", "SelectControls",
                                        "settingpanel"};

// Mixes two cell coordinates into a well-spread number. The same pair gives the same result, so
// grass tufts and raindrops need no stored state; the arithmetic is unsigned because it relies on
// wrapping.
uint32_t hash(int a, int b) {
    uint32_t h =
        static_cast<uint32_t>(a) * 0x9E3779B1u ^ (static_cast<uint32_t>(b) + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Heading of a forward vector as a glyph pointing that way on the map (+z is up the screen).
char arrow(glm::vec3 f) {
    float a = std::atan2(f.x, f.z);  // 0 = up, positive to the right
    // Masking with 7 folds negative octants round the circle: facing left is -90 degrees, so -2
    // becomes 6, which is '<'. Straight down may round to 4 or -4, and both give 'v'.
    int octant = static_cast<int>(std::lround(a / (3.14159265f / 4.0f))) & 7;
    return "^/>\\v/<\\"[octant];
}

// Draws a value from -1 to 1 as a marker on a scale with its zero in the middle. At width 15 the
// middle is 7, so 0.5 moves the marker by 4 (3.5 rounded) to index 11. Larger values stop at the
// ends, and the brackets add two characters to the width.
std::string gauge(float value, int width) {
    std::string g(static_cast<size_t>(width), '-');
    int mid = width / 2;
    g[static_cast<size_t>(mid)] = '|';
    int at = std::clamp(mid + static_cast<int>(std::lround(value * static_cast<float>(mid))), 0, width - 1);
    g[static_cast<size_t>(at)] = '*';
    return "[" + g + "]";
}

std::string bar(float fraction, int width) {
    // The clamp keeps both string lengths from going negative, which as size_t would ask for a
    // huge string.
    int filled = std::clamp(static_cast<int>(std::lround(fraction * static_cast<float>(width))), 0, width);
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(width - filled), '.') + "]";
}

char glyphFor(std::string_view name) {
    struct G {
        std::string_view part;
        char ch;
    };
    // The first part found in the name wins, so order matters for a name that contains two of
    // them. The match is case-sensitive.
    constexpr G table[] = {{"walker", '@'}, {"Car", 'c'},   {"windmill", 'T'},
                           {"blades", '*'}, {"cubes", 'o'}, {"Prop", 'A'}};
    for (const auto& g : table)
        if (name.find(g.part) != std::string_view::npos) return g.ch;
    return '+';
}

// The model faces along its own +z, so rotating that axis gives the heading in the world.
glm::vec3 forwardOf(const glm::quat& q) {
    return q * glm::vec3(0.0f, 0.0f, 1.0f);
}

}  // namespace

const char* LevelView::viewName(view::Camera camera) {
    switch (camera) {
        case view::Camera::Driving:
            return "top-down, middle";
        case view::Camera::Close:
            return "top-down, close";
        case view::Camera::Wide:
            return "top-down, far";
        case view::Camera::Dashboard:
            return "dashboard, close";
        case view::Camera::CutScene:
            return "cut-scene, far";
    }
    return "";
}

// Layers are painted back to front: ground and objects, headlights, bus, rain, dashboard, fade,
// cut-scene bars, hit message, HUD and dialogs. The headlights look for night ground and the rain
// avoids bus cells, so moving either across the layer it tests changes the picture. The fade comes
// before the cut-scene bars and the hit message, which therefore stay undimmed.
void LevelView::paint(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive, int hudTop) {
    const auto& f = ctx.frame;
    const auto& bus = f.bus;
    // A narrow terminal folds the HUD to a slim column.
    const int hudWidth = w >= 110 ? kHudWidth : kSlimHudWidth;
    // One column is kept for the divider: 80 columns leave 80 - 24 - 1 = 55 for the map, and 120
    // leave 120 - 38 - 1 = 81. The bus is anchored two thirds of the way down, so more of the map
    // lies above it than below.
    const int mapW = w - hudWidth - 1;
    Map map{x, y, mapW, h, 1.5f, 0.75f, static_cast<float>(x + mapW / 2), static_cast<float>(y + h * 2 / 3),
            {}};
    switch (bus.camera) {
        case view::Camera::Close:
            map.sx = 3.0f;
            break;
        case view::Camera::Wide:
        case view::Camera::CutScene:
            map.sx = 0.75f;
            break;
        case view::Camera::Dashboard:
            map.sx = 2.5f;
            // Lifts the bus clear of the seven dashboard rows at the bottom: with 40 rows it sits
            // on row 31 and the dashboard starts at row 33. On a very low map it goes no higher
            // than the middle.
            map.ay = static_cast<float>(y + h - std::min(9, h / 2));
            break;
        case view::Camera::Driving:
            break;
    }
    // A terminal cell is about twice as tall as it is wide, so half as many rows per unit keep
    // shapes in proportion. This follows the switch so that it applies to whichever zoom was
    // chosen.
    map.sy = map.sx * 0.5f;
    map.centre = bus.position;

    paintMap(ctx, map);
    if (bus.visible) {
        if (bus.lightsOn) paintHeadlights(ctx, map);
        paintBus(ctx, map);
    }
    if (f.sky.rain) paintRain(ctx, map);
    if (bus.camera == view::Camera::Dashboard) paintDashboard(ctx, map, drive);
    if (f.panelNamed("fadepanel") >= 0) {
        // The fade before an outcome menu: the whole road dims evenly, the bus still whole on it.
        for (int j = 0; j < map.h; ++j)
            for (int i = 0; i < map.w; ++i)
                ctx.canvas.put(map.x + i, map.y + j, ctx.canvas.at(map.x + i, map.y + j).ch, Style::Dim);
    }
    if (f.cutScene) paintCutScene(ctx, map);
    paintHit(ctx, map);

    for (int j = 0; j < h; ++j) ctx.canvas.put(x + mapW, y + j, '|', Style::Frame);
    // Leaves the HUD at least half of the height, however far down the caller asks it to start.
    hudTop = std::clamp(hudTop, 0, h / 2);
    paintHud(ctx, x + mapW + 1, y + hudTop, hudWidth, h - hudTop, drive);
    // Dialogs are centred on the map area alone, so the HUD column stays readable beside them.
    paintPanels(ctx, map.x, map.y, map.w, map.h);
}

// Works from cells to the world: each cell is turned into a ground point, then into the level's
// own frame, and tested against the road's centre line. Curves and a rotated level need no outline
// drawing this way, and no cell is left unpainted.
void LevelView::paintMap(PaintContext& ctx, const Map& map) {
    const auto& bus = ctx.frame.bus;
    const bool night = ctx.frame.sky.night;
    const view::Road* p = ctx.frame.road.shown ? &ctx.frame.road : nullptr;
    const glm::vec3 rootPos = bus.levelOrigin;
    // For a unit quaternion the conjugate is the inverse, so this takes world directions into the
    // level's frame.
    const glm::quat rootInverse = glm::conjugate(bus.levelRotation);
    const Style grass = night ? Style::NightGrass : Style::Grass;
    const Style road = night ? Style::NightRoad : Style::Road;
    for (int j = 0; j < map.h; ++j) {
        for (int i = 0; i < map.w; ++i) {
            const int cx = map.x + i, cy = map.y + j;
            // The inverse of the projection used for objects. At 1.5 columns per unit, a cell 3
            // columns right of the anchor is 2 units along +x. Rows count downwards while +z
            // points up the screen, hence the swapped subtraction.
            glm::vec3 world{map.centre.x + (static_cast<float>(cx) - map.ax) / map.sx, 0.0f,
                            map.centre.z + (map.ay - static_cast<float>(cy)) / map.sy};
            // Texture and marks are fixed to the world, so they scroll as the bus moves.
            // (counted in whole cells from the bus's cell, so rounding cannot repeat a row)
            int wx = static_cast<int>(std::lround(map.centre.x * map.sx)) + (cx - static_cast<int>(map.ax));
            int wz = static_cast<int>(std::lround(map.centre.z * map.sy)) + (static_cast<int>(map.ay) - cy);
            // About one grass cell in 17 gets a tuft.
            char ch = hash(wx, wz) % 17 == 0 ? (night ? '.' : '"') : ' ';
            Style style = grass;
            if (p) {
                glm::vec3 local = rootInverse * (world - rootPos);
                if (local.z >= 0.0f && local.z <= p->length) {
                    // The sideways distance is measured from the centre line at this length along
                    // the road, so the road follows its bends.
                    float dx = local.x - p->centreX(local.z);
                    float half = p->width * 0.5f;
                    if (std::abs(dx) <= half) {
                        style = road;
                        ch = ' ';
                        // Within half a cell of the centre, so the line is about one column wide
                        // at any zoom. Dashes alternate every 3 units: 0 to 3 is painted, 3 to 6
                        // is left bare.
                        if (std::abs(dx) * map.sx < 0.5f &&
                            static_cast<int>(std::floor(local.z / 3.0f)) % 2 == 0) {
                            ch = '|';
                            style = night ? Style::NightRoad : Style::RoadMark;
                        } else if (half - std::abs(dx) < 1.0f / map.sx) {
                            // The outermost cell on each side marks the road's edge.
                            ch = ':';
                        }
                    }
                }
            }
            ctx.canvas.put(cx, cy, ch, style);
        }
    }
    paintObjects(ctx, map);
}

// Objects are drawn in list order, so a later one covers an earlier one where they overlap. Those
// with a size are drawn as footprints; walkers, scenery and movers without one get a single glyph
// chosen by name.
void LevelView::paintObjects(PaintContext& ctx, const Map& map) {
    using view::Kind;
    for (const auto& o : ctx.frame.world) {
        const bool box = o.size != glm::vec3(0.0f);
        switch (o.kind) {
            case Kind::Road:
            case Kind::Bus:
            case Kind::Part:
                break;  // the road is drawn from its centre line, the bus last; parts are for a 3D view
            case Kind::Obstacle:
                paintBox(ctx, map, o, '#', Style::Obstacle);
                break;
            case Kind::FinishLine:
                paintBox(ctx, map, o, '%', Style::Finish, true);
                break;
            case Kind::CutSceneTrigger:
                paintBox(ctx, map, o, '?', Style::Trigger, true);
                break;
            case Kind::AnimateTrigger:
                paintBox(ctx, map, o, '!', Style::Trigger, true);
                break;
            case Kind::Barrier:
                paintBox(ctx, map, o, 'X', Style::Scenery);
                break;
            case Kind::Walker:
            case Kind::Scenery:
            case Kind::Mover:
                if (box) {
                    paintBox(ctx, map, o, o.kind == Kind::Walker ? '@' : '+',
                             o.kind == Kind::Walker ? Style::Walker : Style::Scenery);
                } else {
                    int cx = static_cast<int>(std::lround(map.ax + (o.position.x - map.centre.x) * map.sx));
                    int cy = static_cast<int>(std::lround(map.ay - (o.position.z - map.centre.z) * map.sy));
                    // The HUD shares this canvas, so a glyph outside the map must be dropped
                    // rather than left to land in that column.
                    if (cx >= map.x && cx < map.x + map.w && cy >= map.y && cy < map.y + map.h)
                        ctx.canvas.put(cx, cy, glyphFor(o.name),
                                       o.kind == Kind::Walker ? Style::Walker : Style::Scenery);
                }
                break;
        }
    }
}

// Fills the rotated footprint of a box by testing the cells around it in the box's own frame.
// Height is ignored, and a checkered box leaves every other cell blank but still styled.
void LevelView::paintBox(PaintContext& ctx, const Map& map, const view::WorldObject& o, char ch, Style style,
                         bool checkered) {
    const glm::vec3 centre = o.position;
    const glm::vec3 half = o.size * 0.5f;
    // The cells whose centres fall inside the box, seen from above.
    float reach = std::hypot(half.x, half.z);
    // The half diagonal bounds the box however it is turned: half sizes 3 and 4 give a reach of 5.
    // The top row comes from the larger z, because +z is up the screen.
    int x0 = static_cast<int>(std::floor(map.ax + (centre.x - reach - map.centre.x) * map.sx));
    int x1 = static_cast<int>(std::ceil(map.ax + (centre.x + reach - map.centre.x) * map.sx));
    int y0 = static_cast<int>(std::floor(map.ay - (centre.z + reach - map.centre.z) * map.sy));
    int y1 = static_cast<int>(std::ceil(map.ay - (centre.z - reach - map.centre.z) * map.sy));
    // Limits the search to the map. A box wholly to one side leaves an empty range, so the loops
    // do not run.
    x0 = std::max(x0, map.x);
    x1 = std::min(x1, map.x + map.w - 1);
    y0 = std::max(y0, map.y);
    y1 = std::min(y1, map.y + map.h - 1);
    bool any = false;
    const glm::quat inverse = glm::conjugate(o.rotation);
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            glm::vec3 world{map.centre.x + (static_cast<float>(cx) - map.ax) / map.sx, centre.y,
                            map.centre.z + (map.ay - static_cast<float>(cy)) / map.sy};
            glm::vec3 local = inverse * (world - centre);
            if (std::abs(local.x) > half.x || std::abs(local.z) > half.z) continue;
            any = true;
            ctx.canvas.put(cx, cy, checkered && (cx + cy) % 2 ? ' ' : ch, style);
        }
    // A box 0.4 units wide at 0.75 columns per unit spans 0.3 of a column and can fall between
    // cell centres. Without this fallback small obstacles would blink in and out as the map
    // scrolls.
    if (!any) {
        // Smaller than a cell at this zoom: a glyph where it stands.
        int cx = static_cast<int>(std::lround(map.ax + (centre.x - map.centre.x) * map.sx));
        int cy = static_cast<int>(std::lround(map.ay - (centre.z - map.centre.z) * map.sy));
        if (cx >= map.x && cx < map.x + map.w && cy >= map.y && cy < map.y + map.h)
            ctx.canvas.put(cx, cy, ch, style);
    }
}

// The bus is skipped in paintObjects and drawn here, after the rest of the world, so scenery
// cannot hide it. With no bus object in the frame nothing is drawn.
void LevelView::paintBus(PaintContext& ctx, const Map& map) {
    const view::WorldObject* body = nullptr;
    for (const auto& o : ctx.frame.world)
        if (o.kind == view::Kind::Bus) body = &o;
    if (!body) return;
    // Red while a hit flashes.
    const auto& bus = ctx.frame.bus;
    const bool hit = bus.lastHitAt >= 0.0 && ctx.frame.realTime - bus.lastHitAt < kHitFlashSeconds;
    // Changes every six frames while the flash lasts, so the bus blinks between the obstacle style
    // and its own.
    const Style style = hit && (ctx.frameCount / 6) % 2 == 0 ? Style::Obstacle : Style::Bus;
    paintBox(ctx, map, *body, '=', style);
    // The windscreen end shows which way the bus faces.
    glm::vec3 f = forwardOf(bus.rotation);
    // The glyph sits 0.6 units inside the front end: a bus 10 long gets it 4.4 ahead of its
    // centre.
    glm::vec3 front = body->position + f * (body->size.z * 0.5f - 0.6f);
    int cx = static_cast<int>(std::lround(map.ax + (front.x - map.centre.x) * map.sx));
    int cy = static_cast<int>(std::lround(map.ay - (front.z - map.centre.z) * map.sy));
    if (cx >= map.x && cx < map.x + map.w && cy >= map.y && cy < map.y + map.h)
        ctx.canvas.put(cx, cy, arrow(f), style);
}

// Relights a widening beam that starts 5 units ahead of the bus's position and runs for 28. Its
// half width grows from 1.4 to 1.4 + 28 * 0.3 = 9.8 at the far end.
void LevelView::paintHeadlights(PaintContext& ctx, const Map& map) {
    const auto& bus = ctx.frame.bus;
    const glm::vec3 f = forwardOf(bus.rotation);
    // The heading turned a quarter on the ground: facing +z gives +x as right.
    const glm::vec3 right{f.z, 0.0f, -f.x};
    const glm::vec3 origin = bus.position + f * 5.0f;
    for (int j = 0; j < map.h; ++j)
        for (int i = 0; i < map.w; ++i) {
            const int cx = map.x + i, cy = map.y + j;
            glm::vec3 world{map.centre.x + (static_cast<float>(cx) - map.ax) / map.sx, 0.0f,
                            map.centre.z + (map.ay - static_cast<float>(cy)) / map.sy};
            glm::vec3 d = world - glm::vec3(origin.x, 0.0f, origin.z);
            float along = glm::dot(d, f), across = std::abs(glm::dot(d, right));
            if (along < 0.0f || along > 28.0f || across > 1.4f + along * 0.3f) continue;
            // Only night ground changes style, so objects in the beam keep theirs and daytime
            // ground is left alone. The character is kept, so road marks show through.
            const auto& cell = ctx.canvas.at(cx, cy);
            if (cell.style == Style::NightRoad || cell.style == Style::NightGrass)
                ctx.canvas.put(cx, cy, cell.ch, Style::Headlight);
        }
}

void LevelView::paintRain(PaintContext& ctx, const Map& map) {
    // Drops fall down and a little to the left, two rows a step.
    const int t = static_cast<int>(ctx.frameCount / 3);
    // Raising t by one finds the same hash one column left and two rows down: a drop at column 10,
    // row 4 moves to column 9, row 6. About one cell in 23 holds a drop, and bus cells are left
    // clear.
    for (int j = 0; j < map.h; ++j)
        for (int i = 0; i < map.w; ++i)
            if (hash(i + t, j - 2 * t) % 23 == 0 && ctx.canvas.at(map.x + i, map.y + j).style != Style::Bus)
                ctx.canvas.put(map.x + i, map.y + j, ',', Style::Rain);
}

void LevelView::paintCutScene(PaintContext& ctx, const Map& map) {
    // Letterbox bars and a caption: the bus stands still on purpose while another camera shows.
    auto& c = ctx.canvas;
    // A seventh of the height for each bar, but at least one row so the caption has a place: 42
    // rows give bars of 6.
    const int bar = std::max(1, map.h / 7);
    c.fill(map.x, map.y, map.w, bar, ' ', Style::Normal);
    c.fill(map.x, map.y + map.h - bar, map.w, bar, ' ', Style::Normal);
    c.centred(map.x, map.y + map.h - bar + (bar - 1) / 2, map.w, "Cut-scene: the bus waits a moment",
              Style::Title);
}

void LevelView::paintHit(PaintContext& ctx, const Map& map) {
    // Each hit shows on the road for a moment, so it is not missed while looking at the bus.
    const auto& bus = ctx.frame.bus;
    // Uses the same time limit as the blinking bus, so both end together. A count of 0 is skipped
    // because the counter can be reset while the flash is still running.
    if (bus.lastHitAt < 0.0 || ctx.frame.realTime - bus.lastHitAt >= kHitFlashSeconds || bus.hits <= 0)
        return;
    char line[32];
    std::snprintf(line, sizeof line, " HIT %d of %d ", bus.hits, bus.maxHits);
    // Four extra columns leave room for the border and a space on each side of the text.
    const int bw = static_cast<int>(std::strlen(line)) + 4;
    const int bx = map.x + (map.w - bw) / 2, by = map.y + std::max(0, map.h / 3 - 1);
    ctx.canvas.box(bx, by, bw, 3, Style::Warning);
    ctx.canvas.centred(bx, by + 1, bw, line, Style::Warning);
}

void LevelView::paintDashboard(PaintContext& ctx, const Map& map, const DriveInput& drive) {
    auto& c = ctx.canvas;
    const auto& bus = ctx.frame.bus;
    // Matches the box height of 7, so the four readings at rows 2 to 5 stay inside the border.
    const int top = map.y + map.h - 7;
    c.box(map.x + 2, top, map.w - 4, 7, Style::Frame, "Dashboard");
    const float speed = bus.speed;
    // The 28 columns cover labels, numbers and margins: a map 44 wide gives bars of 16, and the
    // limits keep them between 8 and 24.
    const int gaugeW = std::clamp(map.w - 28, 8, 24);
    char line[96];
    // Speed is in metres per second, so 10 shows as 36 km/h. The sign is dropped here since the
    // gear line gives the direction, and a top speed of 0 shows an empty bar instead of dividing
    // by it.
    std::snprintf(line, sizeof line, "Speed %3d km/h %s",
                  static_cast<int>(std::lround(std::abs(speed) * 3.6f)),
                  bar(bus.topSpeed > 0.0f ? std::abs(speed) / bus.topSpeed : 0.0f, gaugeW).c_str());
    c.text(map.x + 5, top + 2, line, Style::Label, map.w - 8);
    std::snprintf(line, sizeof line, "Revs           %s", bar(bus.revs, gaugeW).c_str());
    c.text(map.x + 5, top + 3, line, Style::Label, map.w - 8);
    // Out of play the marker follows the keys' steer instead of the bus's. One column less turns
    // the full width of 24 into 23, which has a true middle.
    std::snprintf(line, sizeof line, "Wheel          %s",
                  gauge(bus.inPlay ? bus.steer : drive.steer(), gaugeW - 1).c_str());
    c.text(map.x + 5, top + 4, line, Style::Label, map.w - 8);
    // The small threshold keeps a nearly still bus in D when its speed is just below 0.
    c.text(map.x + 5, top + 5, speed < -0.1f ? "Gear R" : "Gear D", Style::Key);
}

// The HUD column, written line by line from the top; help lines only when it is not slim (the footer and
// F1 say the same).
struct LevelView::HudLines {
    Canvas& canvas;
    int x, y, w, h;
    bool slim;
    int row = y;
    // The row advances even when the line falls below the column and is not drawn, so callers can
    // tell from it how much room is left.
    void line(const std::string& s, Style style = Style::Label) {
        if (row < y + h) canvas.text(x + 1, row, s, style, w - 2);
        ++row;
    }
    void help(const std::string& s) {
        if (!slim) line(s, Style::Dim);
    }
    void gap() {
        if (!slim) ++row;
    }
};

// The state and control lines must come first: they move hud.row, and the scene's own buttons are
// given only the rows that remain.
void LevelView::paintHud(PaintContext& ctx, int x, int y, int w, int h, const DriveInput& drive) {
    HudLines hud{ctx.canvas, x, y, w, h, w < kHudWidth};
    paintBusState(ctx, hud);
    paintControls(ctx, hud, drive);
    // The HUD's own buttons, as the scene has them.
    const auto& f = ctx.frame;
    const int panel = f.panelNamed("HUD");
    if (panel < 0) return;
    // While paused the pause button is not offered: p and Esc resume instead.
    const bool paused = f.panelNamed("pauseMenu") >= 0;
    // Picks out what to leave off the HUD panel: other panels that are showing, the level and hit
    // labels that paintBusState already writes, and the pause button while paused.
    PanelPainter painter(ctx, [&f, panel, paused](std::string_view name) {
        const int p = f.panelNamed(name);
        return (p >= 0 && p != panel) || name == "Lvl_num" || name == "HitsCout" ||
               (paused && name == "OnPauseClick");
    });
    painter.paint(panel, x + 1, hud.row, w - 2, y + h - hud.row);
}

void LevelView::paintBusState(PaintContext& ctx, HudLines& hud) {
    const auto& f = ctx.frame;
    const auto& bus = f.bus;
    const bool slim = hud.slim;
    hud.line("LEVEL " + (bus.level > 0 ? std::to_string(bus.level) : std::string("-")), Style::Title);
    // The hit label, as the level shows it: after the third hit it keeps 3 while the counter is reset.
    std::string hits = std::to_string(bus.hits);
    // The label in the scene takes precedence over the counter, which serves only when no such
    // text is present.
    for (const auto& t : f.texts)
        if (t.name == "HitsCout") hits = std::string(t.text);
    hud.line("Hits       " + hits + " of " + std::to_string(bus.maxHits),
             hits == "0" ? Style::Label : Style::Warning);
    char buf[64];
    // Shows the size of the speed and puts the direction in words: -5 m/s reads as 18 km/h
    // (reverse).
    std::snprintf(buf, sizeof buf, "Speed    %4d km/h%s",
                  static_cast<int>(std::lround(std::abs(bus.speed) * 3.6f)),
                  bus.speed < -0.1f ? (slim ? " R" : " (reverse)") : "");
    hud.line(buf);
    if (bus.engineOff) hud.line("Engine     off", Style::Warning);
    if (bus.engineRunning) hud.line("Engine     running", Style::Good);
    if (bus.beltOpen) hud.line(slim ? "Belt       open" : "Seat belt  not fastened", Style::Warning);
    if (bus.seatBelt) hud.line(slim ? "Belt       fastened" : "Seat belt  fastened", Style::Good);
    hud.line(std::string(slim ? "View " : "View       ") + viewName(bus.camera));
    hud.gap();
}

// Writes the help and readings of the current scheme, then the pedals, the steer in effect and one
// prompt. The slim column drops the help and the angle gauges but keeps the scheme's name and the
// steer.
void LevelView::paintControls(PaintContext& ctx, HudLines& hud, const DriveInput& drive) {
    const auto& f = ctx.frame;
    const auto& controls = f.controls;
    const bool slim = hud.slim;
    const bool paused = f.panelNamed("pauseMenu") >= 0;
    // The pedals do nothing while paused or during a cut-scene: they show dimmed, without the gas prompt.
    const bool pedalsIdle = paused || f.cutScene;
    char buf[64];
    switch (controls.scheme) {
        case view::Controls::Scheme::Buttons:
            hud.line("Controls: buttons", Style::Title);
            if (controls.steering)
                hud.help(" Left/Right  steer while held");
            else if (!controls.levelSteers)
                hud.help(" (no steering on this level)");
            break;
        case view::Controls::Scheme::Tilt:
            hud.line("Controls: tilt", Style::Title);
            hud.help(" Left/Right  tilt the phone");
            std::snprintf(buf, sizeof buf, " Tilt %+3.0f  ", drive.tiltAngle());
            // Dividing by the full angle brings the tilt into the -1 to 1 range that gauge()
            // expects.
            if (!slim) hud.line(buf + gauge(drive.tiltAngle() / DriveInput::kTiltMax, 15), Style::Key);
            break;
        case view::Controls::Scheme::Wheel:
            hud.line(slim ? "Controls: wheel" : "Controls: steering wheel", Style::Title);
            if (controls.steering)
                hud.help(" Left/Right  turn the wheel");
            else if (!controls.levelSteers)
                hud.help(" (no steering on this level)");
            if (controls.steering && !slim) {
                std::snprintf(buf, sizeof buf, " Wheel %+4.0f ", drive.wheelAngle());
                hud.line(buf + gauge(drive.wheelAngle() / DriveInput::kWheelMax, 15), Style::Key);
            }
            break;
    }
    if (!slim) hud.line(" Up gas      Down brake/reverse", pedalsIdle ? Style::ButtonOff : Style::Dim);
    // In the slim column the label takes 7 characters and the gauge 13 + 2, which exactly fills
    // the 22 that fit. A wider gauge would lose its closing bracket.
    if (f.bus.inPlay)
        hud.line(" Steer " + gauge(f.bus.steer, slim ? 13 : 23), pedalsIdle ? Style::ButtonOff : Style::Key);
    // A pause takes precedence over a cut-scene, and either one replaces the gas prompt. The
    // prompt shows for 20 frames and is an empty line for the next 20, so the rows below do not
    // jump as it blinks.
    if (paused) {
        hud.line(slim ? " Paused: p/Esc" : " Paused: p or Esc resumes", Style::Title);
    } else if (f.cutScene) {
        hud.line(slim ? " Cut-scene..." : " Cut-scene: the bus waits", Style::Title);
    } else {
        // The gas control draws attention to itself once the bus may go, with a hint on level 1.
        if (controls.gasCalling && (ctx.frameCount / 20) % 2 == 0)
            hud.line(" >>> GAS <<<  press Up", Style::Good);
        else if (controls.gasCalling)
            hud.line("", Style::Good);
        if (controls.gasHint) hud.line(slim ? " Hint: hold Up" : " Hint: hold Up to drive", Style::Key);
    }
    hud.gap();
}

// Draws whichever dialogs the frame contains, in the order of kPanels, so a later one lies on top.
// The coin lines are built once and passed only to the two outcome menus.
void LevelView::paintPanels(PaintContext& ctx, int x, int y, int w, int h) {
    const auto& f = ctx.frame;
    PanelPainter painter(ctx);
    std::vector<PanelPainter::Line> outcome;
    if (f.outcome.kind != view::Outcome::Kind::None) {
        // What the attempt earned and what the player has now.
        char line[64];
        // The forced sign makes 50 read as "+50 coins".
        std::snprintf(line, sizeof line, "%+d coins", f.outcome.earned);
        outcome.push_back({line, f.outcome.earned > 0 ? Style::Good : Style::Label});
        std::snprintf(line, sizeof line, "Balance: %d coins", f.outcome.balance);
        outcome.push_back({line, Style::Label});
    }
    for (std::string_view name : kPanels) {
        const int p = f.panelNamed(name);
        if (p < 0) continue;
        const bool isOutcome = name == "levelCompleteMenu" || name == "levelFailMenu";
        painter.dialog(p, x, y, w, h, 48, Style::Frame,
                       isOutcome ? outcome : std::vector<PanelPainter::Line>{});
    }
    // The praise is a small banner near the top instead of a dialog, so most of the road stays
    // visible.
    if (const int praise = f.panelNamed("goodJobMenu"); praise >= 0) {
        ctx.canvas.box(x + (w - 24) / 2, y + 2, 24, 3, Style::Good);
        ctx.canvas.centred(x + (w - 24) / 2, y + 3, 24, f.panels[static_cast<size_t>(praise)].title,
                           Style::Good);
    }
    // Last, so the loading box covers any dialog still open.
    if (f.loading.shown) paintLoading(ctx, x, y, w, h);
}

void LevelView::paintLoading(PaintContext& ctx, int x, int y, int w, int h) {
    const float progress = ctx.frame.loading.progress;
    // Up to 50 columns wide, with a margin of 2 on each side on a narrow map: 40 columns give 36.
    const int bw = std::min(50, w - 4);
    const int bx = x + (w - bw) / 2, by = y + h / 2 - 2;
    ctx.canvas.box(bx, by, bw, 5, Style::Frame, "Loading");
    char pct[16];
    // The cast cuts the fraction off, so 0.999 shows 99% and 100% appears only when loading is
    // complete.
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(progress * 100.0f));
    // The bar stops short of the percentage: in a box of 50 it starts at column 2 and is 40 wide,
    // and the number begins at column 43.
    ctx.canvas.bar(bx + 2, by + 2, bw - 10, progress);
    ctx.canvas.text(bx + bw - 7, by + 2, pct, Style::Label);
}

}  // namespace terminal
