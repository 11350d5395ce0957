#pragma once
// One read-only picture of the scene on screen, as plain data: what every front-end draws. It is filled
// by view::FrameBuilder between two engine frames and read before the next one.
//
// Lifetime: the string views point into the scene (object names, label texts) and into the frame's own
// buffer (name paths, key names). They stay valid until the next engine tick or the next build, whichever
// comes first; a front-end that keeps something longer copies it.
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

/// Which screen the scene is: it decides the layout a front-end picks.
enum class Screen { Splash, Menu, Level, Other };

/// A group of UI on screen: a menu screen, a dialog, the HUD, a level menu.
struct Panel {
    std::string_view name;   ///< object name ("TrainPanel", "levelCompleteMenu", "HUD")
    std::string_view path;   ///< name path as the runner's `show` takes it
    std::string_view title;  ///< its heading: its "Title" label, else a readable name
    int parent = -1;         ///< index of the panel it sits in, -1 for a top-level one
};

/// Key codes: printable ASCII as itself, the others from 0x100 (the terminal's codes).
namespace keys {
inline constexpr int kNone = 0;        ///< no key (a numbered button is chosen by typing its number)
inline constexpr int kEnter = 0x100;   ///< goes forward
inline constexpr int kEscape = 0x101;  ///< goes back
}  // namespace keys

/// A button on screen (active in the hierarchy), pressable or not.
struct Button {
    std::string_view op;       ///< the operation it is bound to
    std::optional<int> arg;    ///< its argument (the level buttons carry their number)
    std::string_view path;     ///< name path as `show` and `tap` take it; reaches this very button
    std::string_view name;     ///< object name
    std::string_view caption;  ///< what it says: its own label, else a readable name for its operation
    int key = keys::kNone;     ///< its key; no two buttons on screen share one
    std::string_view keyName;  ///< the key as shown ("Enter", "s", or the number of a numbered button)
    bool pressable = false;    ///< a press would be taken now (interactable, unlocked, uncovered, no ad)
    bool locked = false;       ///< its lock marker shows (a locked level)
    bool covered = false;      ///< a full-screen menu drawn over it takes its presses (pause, fail menu)
    bool chosen = false;       ///< shows as the current choice (the selected level, a ticked option)
    bool firstOfOp = true;     ///< a press of (op, arg) reaches this one; else only a tap of `path` does
    bool night = false;        ///< a level button: that level is played at night (the level tables say)
    bool rain = false;         ///< a level button: and in rain
    int panel = -1;            ///< the panel it is in
};

/// A text label on screen.
struct Text {
    std::string_view name;  ///< object name ("coin_collect", "HitsCout")
    std::string_view path;  ///< name path as `show` takes it
    std::string_view text;  ///< what it says, as the scene has it
    bool warning = false;   ///< part of a warning ("Not enough coins")
    int panel = -1;         ///< the panel it is in
};

/// A UI image on screen (active in the hierarchy), drawn or not.
struct Image {
    std::string_view name;  ///< object name
    std::string_view path;  ///< name path as `show` takes it
    bool enabled = false;   ///< drawn (an image can be switched off while its object stays)
    int panel = -1;         ///< the panel it is in
};

/// One entry of the UI in scene order, so a front-end can lay a panel out as the scene orders it.
struct UiItem {
    enum class Kind { Text, Button, Image, Hint };
    Kind kind = Kind::Text;
    int index = 0;   ///< into texts, buttons or images (Hint: into hints)
    int panel = -1;  ///< the panel it is in
};

/// One object of the UI hierarchy as the scene nests it: every active object that is a text, button or
/// image, or holds one, with the containers between them (a front-end that lays out by the scene's own
/// tree, such as the page's HTML, draws from these).
struct UiNode {
    std::string_view name;     ///< object name
    std::string_view path;     ///< name path as `show` and `tap` take it
    int parent = -1;           ///< index of the node it sits in, -1 for a root; parents come first
    bool hasText = false;      ///< carries a text label
    std::string_view text;     ///< what it says (hasText)
    bool hasImage = false;     ///< carries an image
    bool imageOn = false;      ///< that image is drawn
    bool isButton = false;     ///< carries a button
    std::string_view op;       ///< its operation (isButton)
    std::optional<int> arg;    ///< its argument (isButton)
    std::string_view caption;  ///< what a button without a text of its own says (captions.h), else empty
    bool pressable = false;    ///< the button would take a press, as it says itself (ads aside)
    bool locked = false;       ///< its own lock marker shows
    bool covered = false;      ///< a full-screen menu drawn over it takes its presses
    bool night = false;        ///< a level button: that level is played at night
    bool rain = false;         ///< a level button: and in rain
};

/// The camera a level is seen through.
enum class Camera { Driving, Close, Wide, Dashboard, CutScene };

/// The bus in play (level screen only).
struct Bus {
    bool inPlay = false;                         ///< there is a bus (the level scene is up)
    bool visible = false;                        ///< active in the hierarchy (hidden while braked away)
    int index = 0;                               ///< garage position 0..3
    glm::vec3 position{0.0f};                    ///< world position
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation
    glm::vec3 size{2.55f, 3.2f, 10.4f};          ///< body box (width, height, length)
    float speed = 0.0f;                          ///< metres per second along its heading (negative reversing)
    float topSpeed = 0.0f;                       ///< metres per second
    float steer = 0.0f;                          ///< -1..1 as the car controller has it
    float throttle = 0.0f;                       ///< -1..1 as the car controller has it
    float revs = 0.0f;                           ///< 0..1 engine sound level
    float engineVolume = 0.0f;                   ///< engine sound volume as the car controller has it
    float idleVolume = 0.0f;                     ///< its volume at idle
    float maxVolume = 0.0f;                      ///< its volume at top speed
    bool engineOff = false;                      ///< the engine is off and its start control shows
    bool engineRunning = false;                  ///< engine started
    bool beltOpen = false;                       ///< the seat belt is open and its control shows
    bool seatBelt = false;                       ///< seat belt fastened
    bool lightsOn = false;                       ///< headlights on (night levels)
    int hits = 0;                                ///< obstacle hits in this attempt
    int maxHits = 3;                             ///< the hit that fails the level
    double lastHitAt = -1.0;                     ///< game time of the latest hit, -1 when none this attempt
    Camera camera = Camera::Driving;             ///< the camera in use
    int level = 0;                               ///< level number in play
    glm::vec3 levelOrigin{0.0f};                 ///< world position of the level's root (its plan's space)
    glm::quat levelRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation of the level's root
};

/// The driving controls of the scheme in use (level screen only).
struct Controls {
    enum class Scheme { Buttons, Tilt, Wheel };
    Scheme scheme = Scheme::Buttons;  ///< the control type chosen
    bool steering = false;            ///< the scheme's steering controls show (levels 1 and 2 have none)
    bool levelSteers = true;          ///< the level has steering controls at all (false on levels 1 and 2)
    bool gasCalling = false;          ///< the gas pedal draws attention to itself (the bus may go)
    bool gasHint = false;             ///< the "hold to drive" hint shows
};

/// What kind of thing a world object is, for drawing.
enum class Kind {
    Road,             ///< a road segment (flat box)
    Obstacle,         ///< counts a hit ("GameOver")
    FinishLine,       ///< completes the level ("finishline")
    CutSceneTrigger,  ///< starts a cut scene ("Anim")
    AnimateTrigger,   ///< starts an animation ("Animate")
    Walker,           ///< a person crossing ("Object_stop", walkers)
    Barrier,          ///< a solid box that counts no hit (kerbs, walls)
    Scenery,          ///< standing scenery and trigger volumes
    Mover,            ///< scenery that moves (cars, blades, cubes)
    Bus,              ///< the bus in play
    Part,             ///< a model a 3D view draws that a map leaves out (the bus's body and lights, the
                      ///< garage's models, the town)
};

/// Which model a 3D front-end draws for a world object (None: nothing, as for a trigger volume).
enum class Draw {
    None,
    Road,         ///< a road segment: a slab of its size
    Kerb,         ///< a solid box that counts no hit
    Obstacle,     ///< a box that counts a hit, of its size
    Finish,       ///< the finish line across the road, of its size
    Walker,       ///< a person
    Car,          ///< a car going round beside the road
    Windmill,     ///< a windmill's tower
    Blades,       ///< a windmill's turning blades
    Building,     ///< the town beside the road (model 0 by day, 1 at night)
    HeadLight,    ///< one of the bus's headlights
    TailLight,    ///< the bus's tail lights
    BusBody,      ///< the body of the bus in play (model: the bus 0..3; size: its body box)
    Interior,     ///< the bus's cabin
    GarageModel,  ///< a bus on the garage's stand (model: the bus 0..3)
    Cube,         ///< a cube of the scenery
    Prop,         ///< a prop beside a trigger
    Thing,        ///< any other model
};

/// One object of the level world, in world space.
struct WorldObject {
    Kind kind = Kind::Scenery;
    std::uint32_t id = 0;                        ///< stable while its scene stays loaded (1, 2, ...)
    Draw draw = Draw::None;                      ///< the model a 3D view draws for it
    int model = -1;                              ///< which one of that model (a bus's number), -1 none
    std::string_view name;                       ///< object name
    glm::vec3 position{0.0f};                    ///< world position of the box centre
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation
    glm::vec3 size{0.0f};                        ///< full box extent along its own axes (0: a point, no box)
    glm::vec4 colour{1.0f};                      ///< RGBA 0..1 for its kind, dimmed at night
};

/// The camera the scene is seen through, where it stands and how wide it sees.
struct CameraView {
    enum class Mode { None, Garage, Chase, Close, Wide, Dashboard, CutScene };
    Mode mode = Mode::None;                      ///< None: no camera to speak of (splash, a hidden bus)
    glm::vec3 position{0.0f};                    ///< world position (Chase: the bus's, which it follows)
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation (Chase: the bus's)
    float fovDegrees = 60.0f;                    ///< vertical field of view
    bool orbit = true;                           ///< Chase: the driving camera orbits the bus
};

/// The road of the level in play, for a map: its centre line as the level lays it out, in the level
/// root's space (the road runs along +z from 0 to `length`).
struct Road {
    bool shown = false;  ///< a level is in play
    float length = 0.0f;
    float width = 0.0f;
    float amplitude = 0.0f, wavenumber = 0.0f, phase = 0.0f;  ///< the centre line's sideways wave
    /// The centre line's x at distance z along the road.
    [[nodiscard]] float centreX(float z) const { return amplitude * std::sin(wavenumber * z + phase); }
};

/// The level's sky and light.
struct Sky {
    std::string_view material;  ///< sky material name ("DaySky", the night sky)
    glm::vec4 ambient{1.0f};    ///< ambient colour RGBA
    bool night = false;         ///< the night look is on
    bool rain = false;          ///< rain falls (in a level, or on the menu's garage)
    bool sun = true;            ///< the directional light is on
};

/// An ad on screen.
struct AdOnScreen {
    enum class Format { Banner, Interstitial, Rewarded, AppOpen };
    enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    Format format = Format::Banner;
    int id = 0;                        ///< the ad object's number in this run
    Corner corner = Corner::TopLeft;   ///< banners: where
    int widthPt = 320, heightPt = 50;  ///< banners: size in points
    bool fullScreen = false;           ///< takes all input until closed
    int depth = 0;                     ///< full screen: ads stacked (1 = just this one)
};

/// The outcome of the attempt when a level menu shows it: what was earned and the balance after.
struct Outcome {
    enum class Kind { None, Complete, Fail };
    Kind kind = Kind::None;
    int earned = 0;   ///< coins this attempt brought (300 on completion, 0 on a fail)
    int balance = 0;  ///< coins now
};

/// The garage (menu screen only).
struct Garage {
    int onShow = -1;         ///< bus shown (Train[i] active), -1 when the garage is not up
    int inUse = 0;           ///< the bus the player drives (saved choice)
    bool owned = false;      ///< the bus on show is owned
    int price = 0;           ///< its price in coins
    int lastBought = -1;     ///< bus bought most recently in this run, -1 none
    int lastBoughtFor = 0;   ///< what it cost
    double boughtAt = -1.0;  ///< real seconds since launch of that purchase
};

/// A loading screen and how far it is.
struct Loading {
    bool shown = false;
    float progress = 0.0f;  ///< 0..1
};

/// The whole picture of one frame.
struct Frame {
    std::string_view scene;  ///< the active scene's name
    Screen screen = Screen::Other;
    int frame = 0;          ///< engine frame count
    double realTime = 0.0;  ///< real seconds since launch
    double gameTime = 0.0;  ///< game seconds

    std::vector<Panel> panels;            ///< scene order
    std::vector<UiItem> items;            ///< scene order
    std::vector<Button> buttons;          ///< scene order
    std::vector<Text> texts;              ///< scene order
    std::vector<Image> images;            ///< scene order
    std::vector<std::string_view> hints;  ///< choice highlights ("> pick a mode <")
    std::vector<UiNode> tree;             ///< the UI hierarchy, depth first in scene order
    bool numberEntry = false;             ///< numbered buttons on screen: digits type a number
    int highestNumber = 0;                ///< highest number on a numbered button

    int coins = 0;         ///< the balance (the saved count)
    int level = 0;         ///< the saved level number
    int levelsPlayed = 0;  ///< the saved progress: levels finished
    int soundSetting = 0;  ///< the saved sound choice
    float timeScale = 1.0f;
    float volume = 1.0f;
    bool soundOn = true;
    bool networkOn = true;
    bool appInFront = true;

    std::uint64_t sceneLoad = 0;  ///< moves on with each scene load: ids of world objects start afresh
    std::uint64_t attempt = 0;    ///< the attempt at a level in play (a new number each load), 0 none
    Bus bus;
    bool cutScene = false;  ///< a cut-scene plays: the bus waits, frozen, while another camera shows
    CameraView camera;
    Road road;
    Controls controls;
    Garage garage;
    Outcome outcome;
    Loading loading;
    Sky sky;
    std::vector<WorldObject> world;  ///< the level in play, scene order
    std::vector<AdOnScreen> ads;     ///< banners in order of creation, then the full-screen ad on top

    /// The full-screen ad on top, if any.
    [[nodiscard]] const AdOnScreen* fullScreenAd() const {
        return !ads.empty() && ads.back().fullScreen ? &ads.back() : nullptr;
    }
    /// The button with that key, if one is on screen.
    [[nodiscard]] const Button* buttonForKey(int key) const {
        for (const auto& b : buttons)
            if (b.key == key && key != keys::kNone) return &b;
        return nullptr;
    }
    /// The first panel of that name on screen, or -1.
    [[nodiscard]] int panelNamed(std::string_view name) const {
        for (size_t i = 0; i < panels.size(); ++i)
            if (panels[i].name == name) return static_cast<int>(i);
        return -1;
    }
    /// Whether panel `p` is `ancestor` or sits inside it.
    [[nodiscard]] bool within(int p, int ancestor) const {
        for (; p >= 0; p = panels[static_cast<size_t>(p)].parent)
            if (p == ancestor) return true;
        return false;
    }
};

}  // namespace view
