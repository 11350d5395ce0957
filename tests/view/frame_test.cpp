/*
 * Checks the frame that a FrameBuilder makes from the engine's scene: its key bindings, button
 * paths, UI tree, world objects, bus, garage and outcome. One fixture loads small hand-made scenes
 * of buttons; the other boots the whole game and drives it with runner commands, building a frame
 * after each one. Both keep one builder and one frame for the length of a test, so what the
 * builder remembers between builds is tested too. Pointers and views taken from the frame are used
 * before the next build refills it. The global allocation functions are replaced as well, so that
 * a test can count what one build allocates.
 */
#include "view/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_app.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "scenes/level_plan.h"
#include "support/to_level.h"
#include "view/frame_builder.h"

// Counts every allocation of this test program, so a test can hold a steady frame to none. (g++ sees the
// malloc behind a replaced operator new inlined next to the matching delete's free, and warns wrongly.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
// Rises through the whole run and is never reset, so a reader takes the difference of two
// readings. It is atomic because operator new may be called from more than one thread.
std::atomic<long> allocations{0};
}
// malloc(0) may return null, which would look like a failure here, so a request for zero bytes
// asks for one. The array form below counts in the same way; neither calls the other, so one
// request adds one.
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so each form of delete must hand it to
// free. Replacing only some of the forms would mix two allocators.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The compiler may call the sized forms when it knows the object's size. free needs no size, so it
// is ignored.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace view {
namespace {

// Everything a frame says, as text: two frames that print the same say the same.
std::string describe(const Frame& f) {
    std::ostringstream o;
    // Floats go out with the stream's default six significant digits, so 12.34567 and 12.34568
    // both print as 12.3457 and compare as equal.
    auto v3 = [&](glm::vec3 v) { o << v.x << ',' << v.y << ',' << v.z << ' '; };
    auto q4 = [&](glm::quat q) { o << q.x << ',' << q.y << ',' << q.z << ',' << q.w << ' '; };
    o << f.scene << ' ' << static_cast<int>(f.screen) << ' ' << f.frame << ' ' << f.coins << ' ' << f.level
      << ' ' << f.numberEntry << ' ' << f.highestNumber << ' ' << f.attempt << '\n';
    for (const auto& p : f.panels)
        o << "panel " << p.name << ' ' << p.path << ' ' << p.title << ' ' << p.parent << '\n';
    for (const auto& i : f.items)
        o << "item " << static_cast<int>(i.kind) << ' ' << i.index << ' ' << i.panel << '\n';
    // A button without an argument prints -1 in its place, which keeps the number of fields on the
    // line the same.
    for (const auto& b : f.buttons)
        o << "button " << b.op << ' ' << b.arg.value_or(-1) << ' ' << b.path << ' ' << b.caption << ' '
          << b.key << ' ' << b.keyName << ' ' << b.pressable << b.locked << b.chosen << b.firstOfOp
          << b.covered << b.night << b.rain << ' ' << b.panel << '\n';
    for (const auto& t : f.texts)
        o << "text " << t.path << ' ' << t.text << ' ' << t.warning << ' ' << t.panel << '\n';
    for (const auto& i : f.images) o << "image " << i.path << ' ' << i.enabled << ' ' << i.panel << '\n';
    for (const auto& h : f.hints) o << "hint " << h << '\n';
    for (const auto& n : f.tree)
        o << "node " << n.path << ' ' << n.parent << ' ' << n.text << ' ' << n.imageOn << ' ' << n.op << ' '
          << n.pressable << n.locked << n.covered << n.night << n.rain << n.caption << '\n';
    for (const auto& w : f.world) {
        o << "world " << static_cast<int>(w.kind) << ' ' << w.id << ' ' << static_cast<int>(w.draw) << ' '
          << w.model << ' ' << w.name << ' ';
        v3(w.position);
        q4(w.rotation);
        v3(w.size);
        o << '\n';
    }
    const auto& b = f.bus;
    o << "bus " << b.inPlay << b.visible << ' ' << b.index << ' ' << b.speed << ' ' << b.hits << ' '
      << static_cast<int>(b.camera) << ' ' << b.engineOff << b.engineRunning << b.beltOpen << b.seatBelt
      << b.lightsOn << ' ';
    v3(b.position);
    v3(b.size);
    o << "\ncamera " << static_cast<int>(f.camera.mode) << ' ' << f.camera.fovDegrees << ' ' << f.camera.orbit
      << ' ';
    v3(f.camera.position);
    q4(f.camera.rotation);
    // Ads enter the text by their number alone, so two frames with different ads but equally many
    // print the same here.
    o << "\ncontrols " << static_cast<int>(f.controls.scheme) << f.controls.steering << f.controls.levelSteers
      << f.cutScene << f.controls.gasCalling << f.controls.gasHint << " road " << f.road.shown << ' '
      << f.road.length << " garage " << f.garage.onShow << f.garage.owned << f.garage.price << " outcome "
      << static_cast<int>(f.outcome.kind) << f.outcome.earned << " loading " << f.loading.shown
      << f.loading.progress << " sky " << f.sky.material << f.sky.night << f.sky.rain << f.sky.sun << " ads "
      << f.ads.size() << '\n';
    return o.str();
}

// ---- key rules on a small scene of buttons ------------------------------------------------------------

class KeyRules : public ::testing::Test {
protected:
    // The registered scene calls through build_ at load time instead of holding a builder of its
    // own, so load() can change the contents without registering again. ads_ takes engine_'s
    // trace, which is why engine_ is declared before it.
    KeyRules() : engine_(std::make_unique<engine::MemoryStore>()), ads_(engine_.trace()) {
        engine_.scenes().registerScene("Keys", [this](engine::Scene& s) { build_(s); });
    }

    // One root holding a button per entry: {object name, op, arg, active}.
    struct Spec {
        Spec(std::string n, std::string o, std::optional<int> a = std::nullopt, bool on = true)
            : name(std::move(n)), op(std::move(o)), arg(a), active(on) {}
        std::string name, op;
        std::optional<int> arg;
        bool active;
    };
    // build_ must be set before the scene is loaded, as the registered callback runs whatever it
    // holds then. The specs are captured by value, since callers pass a temporary list that is
    // gone after the call.
    void load(const std::vector<Spec>& specs) {
        build_ = [specs](engine::Scene& s) {
            auto root = s.root("Canvas");
            for (const auto& spec : specs) {
                auto o = root->addChild(spec.name);
                o->addComponent<engine::Button>()->bind(
                    spec.op, [] {}, spec.arg);
                // The button is attached first and its object switched off afterwards, so a later
                // setActive(true) brings up a complete button.
                if (!spec.active) o->setActive(false);
            }
        };
        engine_.scenes().loadImmediately("Keys");
    }
    void build() { builder_.build(engine_, ads_, frame_); }
    // Gives the first button of that name, so buttons sharing a name have to be reached by index
    // in frame_.buttons. The reference points into the frame and holds until the next build(). A
    // missing name throws, which fails the test at once.
    const Button& button(std::string_view name) {
        for (const auto& b : frame_.buttons)
            if (b.name == name) return b;
        throw std::runtime_error("no button " + std::string(name));
    }
    std::string key(std::string_view name) { return std::string(button(name).keyName); }

    engine::Engine engine_;
    adsdk::AdNetwork ads_;
    std::function<void(engine::Scene&)> build_;
    FrameBuilder builder_;
    Frame frame_;
};

// Buttons with a fixed key get it first come, first served; the others take the next free digit in
// scene order. Here "a" takes 1, the three SelectMode buttons take 2, 3 and 4, and "i" takes 5
// because "h" already holds m.
TEST_F(KeyRules, FixedKeysForCommonOperationsAndAKeyOfItsOwnForEveryOtherButton) {
    load({{"a", "Mystery"},
          {"b", "play"},
          {"c", "closeTrainPanel"},
          {"SelectMode", "SelectMode"},
          {"SelectMode", "SelectMode"},
          {"SelectMode", "SelectMode"},
          {"g", "openSetting"},
          {"h", "soundOn"},
          {"i", "soundOff"}});
    build();
    EXPECT_EQ(key("b"), "Enter");
    EXPECT_EQ(key("c"), "Esc");
    EXPECT_EQ(key("g"), "s");
    EXPECT_EQ(key("h"), "m");
    EXPECT_EQ(key("a"), "1");
    // Buttons sharing an operation each get their own key: a press reaches the first, a tap the others.
    EXPECT_EQ(frame_.buttons[3].keyName, "2");
    EXPECT_EQ(frame_.buttons[4].keyName, "3");
    EXPECT_EQ(frame_.buttons[5].keyName, "4");
    EXPECT_EQ(key("i"), "5") << "its fixed key is taken by a button shown with it";
    EXPECT_TRUE(frame_.buttons[3].firstOfOp);
    EXPECT_FALSE(frame_.buttons[4].firstOfOp);
    EXPECT_FALSE(frame_.buttons[5].firstOfOp);
    // insert().second is false when the key is already in the set, so a shared key is reported
    // with the name of the second button holding it.
    std::set<int> seen;
    for (const auto& b : frame_.buttons) EXPECT_TRUE(seen.insert(b.key).second) << b.name << " shares a key";
    // A bare name finds the first object so called, so only the first SelectMode can use it as its
    // path. The second is the fifth child of Canvas, counted from 0, hence Canvas/4.
    EXPECT_EQ(frame_.buttonForKey('3')->path, "Canvas/4") << "the path reaches this very button";
    EXPECT_EQ(frame_.buttonForKey('2')->path, "SelectMode");
    EXPECT_EQ(frame_.buttonForKey('9'), nullptr);
}

// With numbered buttons on screen, digits are for typing a number. Those buttons show their number
// as keyName but hold no key, so buttonForKey('1') finds nothing, and the unnumbered "x" gets the
// letter a where it would otherwise have got 1.
TEST_F(KeyRules, NumberedButtonsAreTypedByNumberAndKeepTheDigitsFree) {
    load({{"levels[0]", "selectLevel", 1}, {"levels[1]", "selectLevel", 2}, {"x", "Mystery"}});
    build();
    EXPECT_TRUE(frame_.numberEntry);
    EXPECT_EQ(frame_.highestNumber, 2);
    EXPECT_EQ(key("levels[1]"), "2");
    EXPECT_EQ(button("levels[1]").key, keys::kNone);
    EXPECT_EQ(key("x"), "a");
    EXPECT_EQ(frame_.buttonForKey('1'), nullptr);
}

// The panels come before "hud" in the scene, so numbering afresh on each build would move it from
// 1 to 3. The builder has to remember the key from the first build and give the newly shown panels
// the next free ones, 2 and 3.
TEST_F(KeyRules, AButtonKeepsItsKeyWhenAPanelOpensBeforeIt) {
    load({{"panel1", "PanelOne", std::nullopt, false},
          {"panel2", "PanelTwo", std::nullopt, false},
          {"hud", "OpenThePanel"}});
    build();
    EXPECT_EQ(key("hud"), "1");
    // The panels are switched on in the scene already loaded. Calling load() again would replace
    // the objects, and the test is about objects that stay.
    engine_.scenes().find("panel1")->setActive(true);
    engine_.scenes().find("panel2")->setActive(true);
    build();
    EXPECT_EQ(key("hud"), "1");
    EXPECT_EQ(key("panel1"), "2");
    EXPECT_EQ(key("panel2"), "3");
}

// ---- the real game, played through the runner's commands ----------------------------------------------

using testing_support::toLevel;

class Played : public ::testing::Test {
protected:
    // The runner writes to a temporary file, which keeps its output out of the test log. boot()
    // runs in the body, once the members exist, so a test starts with the game already up.
    Played() : out_(std::tmpfile()), runner_(game_, out_, {}) { game_.boot(); }
    ~Played() override { std::fclose(out_); }

    // Plays the lines one command at a time, building the frame after each, as a front-end would.
    void play(const std::string& script) {
        auto parsed = runner::parseScript(script);
        // An ASSERT in a helper returns from the helper only: a script that does not parse fails
        // the test and runs none of its commands, but the caller carries on with the old frame.
        ASSERT_TRUE(parsed.ok()) << parsed.errors.front().message;
        for (const auto& c : parsed.commands) {
            runner_.execute(c.action);
            build();
        }
    }
    void build() { builder_.build(game_.engine(), game_.ads(), frame_); }
    // The object a name path reaches, as `show` resolves it.
    engine::SceneObject* resolve(std::string_view path) {
        // "Canvas/4/0" means the object found by the name Canvas, then its child 4, then that
        // one's child 0. Without a slash the whole path is the name and the loop below is skipped.
        auto slash = path.find('/');
        auto o = game_.engine().scenes().find(std::string(path.substr(0, slash)));
        engine::SceneObject* at = o.getOrNull();
        while (at && slash != std::string_view::npos) {
            auto next = path.find('/', slash + 1);
            // On the last segment next is npos, so the length passed to substr is far too long and
            // is cut at the end of the path. A segment that is not a number makes stoul throw.
            size_t i = std::stoul(std::string(path.substr(slash + 1, next - slash - 1)));
            // An index past the last child gives null, which also ends the loop, so a path that
            // leads nowhere comes back as nullptr.
            at = i < at->childCount() ? at->child(i).getOrNull() : nullptr;
            slash = next;
        }
        return at;
    }
    // Every screen: no two buttons share a key, and each path reaches its own button.
    void checkButtons(const char* where) {
        std::set<int> keys;
        for (const auto& b : frame_.buttons) {
            // Buttons chosen by typing a number all carry kNone, so they are left out of the check
            // for shared keys.
            if (b.key != keys::kNone) {
                EXPECT_TRUE(keys.insert(b.key).second) << where << ": " << b.name;
            }
            auto* o = resolve(b.path);
            ASSERT_NE(o, nullptr) << where << ": " << b.path;
            // Compares the component itself and not just the name, since several objects may share
            // a name. frame_ must come from builder_'s latest build for sceneButton to match.
            EXPECT_EQ(o->getComponent<engine::Button>().getOrNull(), builder_.sceneButton(frame_, b))
                << where << ": " << b.path;
        }
    }
    // nth counts from 0 among the buttons with this op, as the decrement runs only when the op
    // matches: nth = 2 passes over two matches and returns the third. The result is null when
    // there are too few, and points into frame_ until the next build.
    const Button* button(std::string_view op, int nth = 0) {
        for (const auto& b : frame_.buttons)
            if (b.op == op && nth-- == 0) return &b;
        return nullptr;
    }
    // Measures a build of an unchanged screen: no command runs between the builds, so what the
    // last one allocates is the cost of a steady frame.
    long allocationsOfOneBuild() {
        build();
        build();  // buffers have grown to this screen
        const long before = allocations;
        build();
        return allocations - before;
    }

    // Members are initialised in the order they are declared, and runner_ takes both game_ and
    // out_, so these two have to stay above it.
    app::GameApp game_{std::make_unique<engine::MemoryStore>()};
    std::FILE* out_;
    runner::Runner runner_;
    FrameBuilder builder_;
    Frame frame_;
};

TEST_F(Played, EveryScreenGivesEachButtonItsOwnKeyAndAPathToIt) {
    // The level script is cut just before the named command, so play stops on the screen where
    // that command would be given. Later tests cut it in the same way to stop at the garage or the
    // level menu.
    play(toLevel(1).substr(0, toLevel(1).find("press openModespanel")));
    checkButtons("garage");
    play("press openModespanel\nframes 2\n");
    checkButtons("graphics");
    play("press openModeWeatherPanel\nframes 2\n");
    ASSERT_EQ(frame_.screen, Screen::Menu);
    // These pointers go stale with the next play(). The tap below still works because the path is
    // copied into the script string before play() starts.
    const Button* modes[] = {button("SelectMode", 0), button("SelectMode", 1), button("SelectMode", 2)};
    for (const auto* m : modes) ASSERT_NE(m, nullptr);
    EXPECT_EQ(modes[0]->caption, "CityMode");
    EXPECT_EQ(modes[2]->caption, "HillMode");
    EXPECT_NE(modes[0]->key, modes[1]->key);
    EXPECT_NE(modes[1]->key, modes[2]->key);
    EXPECT_NE(modes[0]->key, modes[2]->key);
    EXPECT_TRUE(modes[0]->firstOfOp);
    EXPECT_FALSE(modes[2]->firstOfOp) << "a press of SelectMode reaches CityMode; HillMode needs its path";
    EXPECT_EQ(modes[0]->path, "SelectMode");
    checkButtons("mode");
    EXPECT_EQ(frame_.panels[static_cast<size_t>(frame_.panelNamed("ModePanel"))].title, "Select Mode");
    // The runner's tap takes the view's path as it is: the third mode button, not the first.
    play("tap " + std::string(modes[2]->path) + "\nframes 2\n");
    std::vector<std::string> chosen;
    for (const auto& e : game_.analytics().events())
        if (e.name == "CityMode" || e.name == "HighwayMode" || e.name == "HillMode") chosen.push_back(e.name);
    // Exactly one mode event is expected. Had the tap fallen back to the first object named
    // SelectMode, the list would hold CityMode.
    EXPECT_EQ(chosen, std::vector<std::string>{"HillMode"});
}

TEST_F(Played, LockMarkersShowOnTheLevelsNotYetOpen) {
    // Stops at the level menu on the way to level 2, with level 1 already played. Levels 1 and 2
    // are then open, and 3 is the first locked one.
    play(toLevel(2).substr(0, toLevel(2).find("press selectLevel")));
    ASSERT_TRUE(frame_.numberEntry);
    EXPECT_EQ(frame_.highestNumber, 50);
    const Button* one = button("selectLevel", 0);
    const Button* two = button("selectLevel", 1);
    const Button* three = button("selectLevel", 2);
    ASSERT_TRUE(one && two && three);
    EXPECT_FALSE(one->locked);
    EXPECT_TRUE(one->pressable);
    EXPECT_FALSE(two->locked) << "level 1 was played: level 2 is open";
    EXPECT_TRUE(three->locked);
    EXPECT_FALSE(three->pressable);
    // A locked level keeps its number as its label even though it cannot be pressed. The object
    // name counts from 0, so level 3 is levels[2].
    EXPECT_EQ(three->keyName, "3");
    EXPECT_EQ(three->path, "levels[2]");
    checkButtons("levels");
}

TEST_F(Played, TheUiTreeNestsAsTheSceneDoesAndKeepsOnlyWhatHoldsUi) {
    play(toLevel(2).substr(0, toLevel(2).find("press selectLevel")));
    ASSERT_FALSE(frame_.tree.empty());
    // holds[i] becomes true once some later node names i as its parent. It is filled in the first
    // loop and read in the second, as a node's children come after it.
    std::vector<bool> holds(frame_.tree.size(), false);
    for (size_t i = 0; i < frame_.tree.size(); ++i) {
        const auto& n = frame_.tree[i];
        // A root has a negative parent, which passes this check too. The order lets a front-end
        // build its tree in one pass, with the parent already there when a child arrives.
        ASSERT_LT(n.parent, static_cast<int>(i)) << n.path << ": a parent comes before its children";
        if (n.parent >= 0) holds[static_cast<size_t>(n.parent)] = true;
        auto* o = resolve(n.path);
        ASSERT_NE(o, nullptr) << n.path;
        EXPECT_EQ(o->name(), n.name) << n.path;
        EXPECT_TRUE(o->activeInHierarchy()) << n.path;
        if (n.parent >= 0) {
            EXPECT_EQ(o->parent().getOrNull(), resolve(frame_.tree[static_cast<size_t>(n.parent)].path))
                << n.path;
        }
    }
    for (size_t i = 0; i < frame_.tree.size(); ++i) {
        const auto& n = frame_.tree[i];
        // A node with no text, image or button may stay only as the parent of another node. As
        // this holds for leaves too, each kept branch ends in something to show.
        EXPECT_TRUE(n.hasText || n.hasImage || n.isButton || holds[i]) << n.path << " holds no UI";
    }
    auto node = [&](std::string_view path) -> const UiNode* {
        for (const auto& n : frame_.tree)
            if (n.path == path) return &n;
        return nullptr;
    };
    const UiNode* two = node("levels[1]");
    const UiNode* three = node("levels[2]");
    ASSERT_TRUE(two && three);
    EXPECT_TRUE(three->isButton && three->locked && !three->pressable);
    EXPECT_EQ(three->arg, 3);
    EXPECT_EQ(three->caption, "") << "a locked level shows its lock, not the name of its operation";
    EXPECT_FALSE(two->locked);
}

TEST_F(Played, TheLevelInPlayShowsTheBusAndItsWorldByKind) {
    play(toLevel(1));
    ASSERT_EQ(frame_.screen, Screen::Level);
    EXPECT_TRUE(frame_.bus.inPlay);
    EXPECT_EQ(frame_.bus.level, 1);
    EXPECT_EQ(frame_.bus.hits, 0);
    EXPECT_EQ(frame_.bus.camera, Camera::Driving);
    EXPECT_FALSE(frame_.sky.night);
    EXPECT_EQ(frame_.sky.material, "DaySky");
    // operator[] starts a missing kind at 0, so a kind absent from the world fails the comparisons
    // below with a count of 0.
    std::map<Kind, int> count;
    for (const auto& o : frame_.world) ++count[o.kind];
    const auto& plan = scenes::planLevel(1);
    EXPECT_EQ(count[Kind::Road], static_cast<int>(plan.road.size()));
    EXPECT_EQ(count[Kind::Obstacle], static_cast<int>(plan.obstacles.size()));
    EXPECT_EQ(count[Kind::FinishLine], 1);
    EXPECT_EQ(count[Kind::Bus], 1);
    EXPECT_GT(count[Kind::Scenery] + count[Kind::Mover], 0);
    for (const auto& o : frame_.world)
        if (o.kind == Kind::FinishLine) {
            EXPECT_NEAR(o.position.z, plan.finishLine.centre.z, 0.01f);
        }
    // panelNamed gives an index into panels, so 0 or more means that the HUD is among them.
    EXPECT_GE(frame_.panelNamed("HUD"), 0);
    checkButtons("level");
}

TEST_F(Played, TheOutcomeMenusSayWhatTheAttemptEarned) {
    // The balance is set before the level script so that it counts from the start. Playing up to
    // the level adds 150, and finishing adds 300: 1000 + 150 + 300 = 1450.
    play("set coin_collect 1000\n" + toLevel(1) + "contact GameOver\nwait 0.2\n");
    EXPECT_EQ(frame_.bus.hits, 1);
    EXPECT_GE(frame_.bus.lastHitAt, 0.0);
    EXPECT_EQ(frame_.outcome.kind, Outcome::Kind::None);
    play("contact finishline\nwait 4\n");
    ASSERT_EQ(frame_.outcome.kind, Outcome::Kind::Complete);
    EXPECT_EQ(frame_.outcome.earned, 300);
    EXPECT_EQ(frame_.outcome.balance, 1000 + 150 + 300);

    // The next attempt starts from nothing earned; three hits fail it and earn nothing.
    play("ad close\npress OnRestartClick\nwait 5\nad close\nwait 3\n");
    EXPECT_EQ(frame_.outcome.kind, Outcome::Kind::None);
    EXPECT_EQ(frame_.bus.hits, 0);
    // A negative lastHitAt means no hit in this attempt, as 0.0 or later is a real time.
    EXPECT_LT(frame_.bus.lastHitAt, 0.0);
    play("contact GameOver\nwait 5.2\ncontact GameOver\nwait 5.2\ncontact GameOver\nwait 3.4\n");
    ASSERT_EQ(frame_.outcome.kind, Outcome::Kind::Fail);
    EXPECT_EQ(frame_.outcome.earned, 0);
    // Still the 1450 from the completed attempt: failing adds nothing and takes nothing away.
    EXPECT_EQ(frame_.outcome.balance, 1450);
}

// A full-screen menu takes the presses of what it covers, and the frame says so: under the pause menu the
// HUD, under the complete menu the pause button; the fade before it is a dim that covers nothing.
TEST_F(Played, ButtonsUnderAFullScreenMenuAreMarkedCoveredAndNotPressable) {
    // Searches the tree on each call instead of keeping a pointer, because every command played
    // rebuilds the frame.
    auto pauseNode = [&]() -> const UiNode* {
        for (const auto& n : frame_.tree)
            if (n.isButton && n.op == "OnPauseClick") return &n;
        return nullptr;
    };
    // Expects pressable to be the exact opposite of covered, which fits only buttons that nothing
    // else, such as a lock, keeps from being pressed.
    auto expectCovered = [&](std::string_view op, bool covered, const char* where) {
        const auto* b = button(op);
        ASSERT_NE(b, nullptr) << where << ": " << op;
        EXPECT_EQ(b->covered, covered) << where << ": " << op;
        EXPECT_EQ(b->pressable, !covered) << where << ": " << op;
    };
    play(toLevel(1));
    expectCovered("OnPauseClick", false, "driving");
    expectCovered("StartEngine", false, "driving");
    play("press OnPauseClick\nframes 1\n");
    expectCovered("StartEngine", true, "paused");
    expectCovered("OnPauseClick", true, "paused");
    expectCovered("OnResumeClick", false, "paused");
    ASSERT_NE(pauseNode(), nullptr);
    EXPECT_TRUE(pauseNode()->covered);
    EXPECT_FALSE(pauseNode()->pressable);
    // The game is resumed before the finish is touched. One second later the fade is up but the
    // menu is not, so the pause button must still be pressable; the three seconds after that bring
    // the menu.
    play("press OnResumeClick\nframes 1\ncontact finishline\nwait 1\n");
    expectCovered("OnPauseClick", false, "under the fade");
    play("wait 3\nad close\nframes 1\n");
    expectCovered("OnPauseClick", true, "under the complete menu");
    expectCovered("OnNextClick", false, "under the complete menu");
}

// The frame tells a cut-scene apart from a freeze, and each level button its level's night and rain as the
// level tables have them, so every front-end can show them.
TEST_F(Played, ACutSceneIsFlaggedAndTheLevelButtonsCarryTheirWeather) {
    const std::string menu = toLevel(4);
    play(menu.substr(0, menu.find("press selectLevel")));
    struct Weather {
        int level;
        bool night, rain;
    };
    // The three levels cover night with rain, night without rain, and neither, so swapped or
    // merged flags would show.
    for (const auto& w : {Weather{2, true, true}, Weather{22, true, false}, Weather{3, false, false}}) {
        const Button* b = nullptr;
        for (const auto& x : frame_.buttons)
            if (x.op == "selectLevel" && x.arg == w.level) b = &x;
        ASSERT_NE(b, nullptr) << w.level;
        EXPECT_EQ(b->night, w.night) << w.level;
        EXPECT_EQ(b->rain, w.rain) << w.level;
        // The same button appears in the flat list and in the tree, and a front-end may read
        // either, so both must carry the same weather.
        for (const auto& n : frame_.tree)
            if (n.isButton && n.op == "selectLevel" && n.arg == w.level) {
                EXPECT_EQ(n.night, w.night) << w.level;
                EXPECT_EQ(n.rain, w.rain) << w.level;
            }
    }
    // Plays the rest of the script, from choosing the level on. The flag is checked before the
    // cut-scene, during it and after it, so a flag stuck at either value fails.
    play(menu.substr(menu.find("press selectLevel")) + "press StartEngine\nframes 2\n");
    EXPECT_FALSE(frame_.cutScene);
    play("contact Anim\nframes 2\n");
    EXPECT_TRUE(frame_.cutScene);
    EXPECT_EQ(frame_.bus.camera, Camera::CutScene);
    play("wait 3.2\n");
    EXPECT_FALSE(frame_.cutScene);
}

TEST_F(Played, TheGarageMarksTheBusInUseAndConfirmsAPurchase) {
    // The 5000 coins have become 5150 by the time the garage is reached, so 3150 are left after
    // the purchase at 2000.
    play("set coin_collect 5000\n" + toLevel(1).substr(0, toLevel(1).find("press SelectFirst")));
    EXPECT_EQ(frame_.garage.onShow, 0);
    EXPECT_EQ(frame_.garage.inUse, 0);
    EXPECT_TRUE(frame_.garage.owned);
    play("press nextTrain\nframes 2\n");
    EXPECT_EQ(frame_.garage.onShow, 1);
    EXPECT_FALSE(frame_.garage.owned);
    EXPECT_EQ(frame_.garage.price, 2000);
    // -1 means nothing has been bought yet, since 0 is the index of a real bus.
    EXPECT_EQ(frame_.garage.lastBought, -1);
    play("press purchaseTrain\nframes 2\n");
    EXPECT_TRUE(frame_.garage.owned);
    EXPECT_EQ(frame_.garage.lastBought, 1);
    EXPECT_EQ(frame_.garage.lastBoughtFor, 2000);
    EXPECT_EQ(frame_.coins, 5150 - 2000);
    play("press selectTrain\nwait 0.5\n");
    EXPECT_EQ(frame_.garage.inUse, 1);
}

TEST_F(Played, WhatIsBoundOnceReadsAsAFreshWalkOfTheSceneWould) {
    // A second builder binds and walks everything every frame: the two must agree on every screen,
    // through switches, a camera change, a hit, a night level and the outcome menus.
    FrameBuilder fresh;
    // This builder serves as the reference: it keeps no bindings from one frame to the next, so a
    // difference points to something builder_ kept for too long.
    fresh.setBindEveryFrame(true);
    Frame other;
    auto parsed =
        runner::parseScript("set coin_collect 3000\n" + toLevel(2) +
                            "press ChangeCamera\nframes 3\npress ChangeCamera\nframes 3\n"
                            "drive 1 0.3\nwait 2\ncontact GameOver\nwait 1\ncontact finishline\nwait 5\n"
                            "ad close\npress OnRestartClick\nwait 9\n");
    ASSERT_TRUE(parsed.ok());
    int compared = 0;
    for (const auto& c : parsed.commands) {
        runner_.execute(c.action);
        // Both builders read the game after the same command, with nothing run in between, so time
        // and positions are equal for the two.
        build();
        fresh.build(game_.engine(), game_.ads(), other);
        ASSERT_EQ(describe(frame_), describe(other)) << "after line " << c.line;
        ++compared;
    }
    // Guards against a script that has become too short to visit the screens this test is meant to
    // cover.
    EXPECT_GT(compared, 40);
}

TEST_F(Played, WorldObjectsKeepTheirIdsAndSayWhatToDraw) {
    play(toLevel(1));
    ASSERT_EQ(frame_.screen, Screen::Level);
    std::map<std::uint32_t, std::string> ids;
    std::map<Draw, int> draws;
    for (const auto& o : frame_.world) {
        EXPECT_GT(o.id, 0u);
        // emplace refuses an id already in the map, so a repeated id fails here. The names are
        // kept as copies, to be compared after later frames have replaced this one.
        EXPECT_TRUE(ids.emplace(o.id, std::string(o.name)).second) << "one id, one object: " << o.name;
        ++draws[o.draw];
    }
    EXPECT_EQ(draws[Draw::Road], static_cast<int>(scenes::planLevel(1).road.size()));
    EXPECT_EQ(draws[Draw::BusBody], 1);
    EXPECT_GT(draws[Draw::Walker], 0);
    EXPECT_EQ(draws[Draw::Building], 1) << "the day town";
    for (const auto& o : frame_.world)
        if (o.draw == Draw::BusBody) {
            EXPECT_EQ(o.model, frame_.bus.index);
            EXPECT_EQ(o.size, frame_.bus.size) << "the body's box";
        }
    EXPECT_EQ(frame_.camera.mode, CameraView::Mode::Chase);
    // In the chase view the frame gives the bus's own position as the camera's, so the two are
    // compared exactly.
    EXPECT_EQ(frame_.camera.position, frame_.bus.position);
    EXPECT_TRUE(frame_.road.shown);
    EXPECT_EQ(frame_.road.centreX(40.0f), scenes::roadCentre(1, 40.0f).x);
    EXPECT_NE(frame_.attempt, 0u);

    // Driving on, the same objects keep their ids; a new attempt is a new number.
    const auto attempt = frame_.attempt;
    play("drive 1 0\nwait 1\n");
    // Only objects known from the first frame are compared. Those that have appeared since have no
    // entry in ids and are passed over.
    for (const auto& o : frame_.world)
        if (auto it = ids.find(o.id); it != ids.end()) {
            EXPECT_EQ(it->second, o.name);
        }
    play("press OnPauseClick\nframes 2\npress OnRestartClick\nwait 6\nad close\nwait 1\n");
    ASSERT_EQ(frame_.screen, Screen::Level);
    // Restarting the same level must still change the number, so a front-end can tell a new
    // attempt from the old one going on.
    EXPECT_NE(frame_.attempt, attempt);
    play("press ChangeCamera\nframes 3\n");
    EXPECT_NE(frame_.camera.mode, CameraView::Mode::Chase);
}

TEST_F(Played, TheGarageIsSeenThroughItsCameraWithItsModels) {
    play(toLevel(1).substr(0, toLevel(1).find("press SelectFirst")));
    ASSERT_EQ(frame_.screen, Screen::Menu);
    EXPECT_EQ(frame_.camera.mode, CameraView::Mode::Garage);
    EXPECT_EQ(frame_.camera.fovDegrees, 60.0f);
    int models = 0;
    for (const auto& o : frame_.world)
        if (o.draw == Draw::GarageModel) {
            ++models;
            // Just one garage model may be in the world, and its model number must be the index on
            // show, so the other buses must not be reported.
            EXPECT_EQ(o.model, frame_.garage.onShow);
        }
    EXPECT_EQ(models, 1) << "the bus on show";
    EXPECT_FALSE(frame_.road.shown);
}

TEST_F(Played, ASteadyFrameIsBuiltWithoutAllocating) {
    play(toLevel(1).substr(0, toLevel(1).find("press openModespanel")));
    // Makes sure that the frame measured next has ads in it; with an empty list, a count of zero
    // would say nothing about them.
    ASSERT_FALSE(frame_.ads.empty()) << "banners are up in the garage";
    EXPECT_EQ(allocationsOfOneBuild(), 0) << "garage";
    // Goes on with the second half of the same script from where the first stopped. The new screen
    // may need larger buffers, which the first two builds of the helper take care of.
    play(toLevel(1).substr(toLevel(1).find("press openModespanel")));
    ASSERT_EQ(frame_.screen, Screen::Level);
    EXPECT_EQ(allocationsOfOneBuild(), 0) << "level";
}

}  // namespace
}  // namespace view
