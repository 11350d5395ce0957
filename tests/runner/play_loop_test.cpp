// End-to-end play through the runner: the trace a play-test script sees, from the splash to the menu,
// through levels and back. These hold the moments at which the game calls the ads and analytics.
#include <gtest/gtest.h>

#include <map>

#include "platform/engine/animator.h"
#include "play_script.h"
#include "support/to_level.h"

using testing_support::playScript;
using testing_support::toLevel;
using testing_support::Trace;

namespace {

double t(const nlohmann::json& line) {
    return line.at("t").get<double>();
}

TEST(PlayLoop, TheSplashStartsTheAdControllerAtOneSecondAndRequestsTheMenuAtEight) {
    Trace trace = playScript("wait 9\n");
    ASSERT_FALSE(trace.of("scene", "name", "Splash").empty());
    auto first = trace.first("analytics", "event", "LevelStart");
    ASSERT_FALSE(first.is_null());
    EXPECT_EQ(first["params"]["level_id"], 1);
    EXPECT_GE(t(first), 1.0);

    // The network is initialised once, before the first request, as a call of its own.
    auto init = trace.of("ad", "call", "initialize");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].size(), 4u) << init[0].dump();  // f, t, kind and call: it is not an ad object
    EXPECT_LE(init[0]["f"], trace.first("ad", "call", "load")["f"]);

    // The controller's requests: after 1 s + 1.5 s of real time, in order, with the network's test ids.
    std::vector<std::string> order;
    for (const auto& l : trace.of("ad", "call", "load")) {
        EXPECT_GE(t(l), 2.5);
        order.push_back(l["format"].get<std::string>() +
                        (l.contains("position") ? ":" + l["position"].get<std::string>() : ""));
        static const std::map<std::string, std::string> testIds = {
            {"appOpen", "ca-app-pub-3940256099942544/9257395921"},
            {"interstitial", "ca-app-pub-3940256099942544/1033173712"},
            {"banner", "ca-app-pub-3940256099942544/6300978111"}};
        EXPECT_EQ(l["unit"], testIds.at(l["format"].get<std::string>()));
    }
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6),
              (std::vector<std::string>{"appOpen", "interstitial", "banner:topRight", "banner:topLeft",
                                        "banner:bottomRight", "banner:bottomLeft"}));
    auto menu = trace.first("scene", "name", "MainMenu");
    ASSERT_FALSE(menu.is_null());
    EXPECT_GE(t(menu), 8.0);
    EXPECT_LT(t(menu), 8.2);
}

TEST(PlayLoop, ALevelIsPlayedToTheCompleteMenuThenTheNextIsFailedAndTheMenuOpensItsSuccessor) {
    Trace trace = playScript(toLevel(1) + R"(
press StartEngine
frames 2
press StartBus
frames 2
drive 1 0
wait 25
drive 0 0
show levelCompleteMenu
ad close
press OnNextClick
wait 0.5
ad close
wait 4
state
show Rain
press StartEngine
wait 1
contact GameOver
wait 5.2
contact GameOver
wait 5.2
contact GameOver
wait 3.4
show levelFailMenu
show HitsCout
ad close
press OnHomeClick
wait 1
ad close
ad close
wait 1
show levels[1]/1
show levels[2]/1
store
)");
    // The level scene came 6.8 s or more after the start button.
    auto start = trace.first("press", "op", "loadSelectedLevel");
    auto level = trace.first("scene", "name", "GamePlay");
    ASSERT_FALSE(level.is_null());
    EXPECT_GE(t(level) - t(start), 6.8);
    EXPECT_FALSE(trace.first("analytics", "event", "LevelStart1").is_null());

    // Level 1 complete: 300 coins on top of the 150 reward, progress 1, analytics, then 0.1 s later the
    // right large banner, the left small banner and the interstitial.
    auto complete = trace.first("analytics", "event", "LevelComplete1");
    ASSERT_FALSE(complete.is_null());
    EXPECT_FALSE(trace.first("store", "value", 450).is_null());
    auto played = trace.of("store", "key", "LevelPlayed");  // the first is the script's own set
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played.back()["value"], 1);
    std::vector<std::string> after;
    for (const auto& l : trace.of("ad", "call", "show"))
        if (t(l) > t(complete) && t(l) < t(complete) + 0.2)
            after.push_back(l["format"].get<std::string>() +
                            (l.contains("position") ? ":" + l["position"].get<std::string>() : ""));
    EXPECT_EQ(after, (std::vector<std::string>{"banner:bottomRight", "banner:topLeft", "interstitial"}));
    EXPECT_EQ(trace.first("object", "name", "levelCompleteMenu")["activeInHierarchy"], true);

    // Next: "levelNumber" 2, level 2 at night in rain.
    EXPECT_FALSE(trace.first("store", "key", "levelNumber").is_null());
    EXPECT_EQ(trace.of("store", "key", "levelNumber").back()["value"], 2);
    EXPECT_EQ(trace.of("state").back()["sky"], "NightSky");
    EXPECT_EQ(trace.first("object", "name", "Rain")["activeInHierarchy"], true);

    // Three hits: the fail menu, the label at 3, the failure reported; no coins.
    double level2 = t(trace.first("scene", "name", "Gameplay"));  // the reload goes by this name
    int hits = 0;
    for (const auto& l : trace.of("log", "text", "GameOver")) hits += t(l) > level2;
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(trace.first("object", "name", "levelFailMenu")["activeInHierarchy"], true);
    EXPECT_EQ(trace.first("object", "name", "HitsCout")["text"], "3");
    EXPECT_FALSE(trace.first("analytics", "event", "LevelFail2").is_null());

    // Home: the menu with level 2 open and level 3 still locked.
    EXPECT_EQ(trace.of("scene", "name", "MainMenu").size(), 2u);
    EXPECT_EQ(trace.first("object", "name", "levels[1]/1")["active"], false);  // the lock marker
    EXPECT_EQ(trace.first("object", "name", "levels[2]/1")["active"], true);
    auto values = trace.of("store_dump").back()["values"];
    EXPECT_EQ(values["coin_collect"], 450);
    EXPECT_EQ(values["LevelPlayed"], 1);
}

TEST(PlayLoop, TheSchemeChosenOnLevelThreeIsStoredAndReappliedAtTheNextLevel) {
    Trace trace = playScript(toLevel(3) + R"(
show SelectControls
press selectTilt
frames 2
state
press StartEngine
frames 2
press ChangeCamera
frames 1
show Camera[0]
press ChangeCamera
press ChangeCamera
frames 2
show Camera[1]
show DriveCamera
contact finishline
wait 4
ad close
press OnNextClick
wait 0.5
ad close
wait 4
state
)");
    EXPECT_EQ(trace.first("object", "name", "SelectControls")["activeInHierarchy"], true);
    auto tilt = trace.of("store", "key", "tilt");
    ASSERT_FALSE(tilt.empty());
    EXPECT_EQ(tilt.front()["value"], 1);
    EXPECT_EQ(trace.of("store", "key", "btns").back()["value"], 0);
    EXPECT_EQ(trace.of("store", "key", "steering").back()["value"], 0);
    auto states = trace.of("state");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]["controlType"], "gyro");
    EXPECT_EQ(states[1]["controlType"], "gyro");
    EXPECT_GE(trace.of("store", "key", "tilt").size(), 2u);  // re-applied at the next level's start

    EXPECT_EQ(trace.first("object", "name", "Camera[0]")["activeInHierarchy"], true);
    EXPECT_EQ(trace.first("object", "name", "Camera[1]")["activeInHierarchy"], false);
    EXPECT_EQ(trace.first("object", "name", "DriveCamera")["orbit"], true);
}

TEST(PlayLoop, NothingUnderTheLoadingPanelTakesAPressSoHomeLoadsTheMenuOnce) {
    // Found by the monkey: pause then home under the panel of a home press loaded the menu twice, and the
    // first menu's app-open ad left the second frozen at time scale 0.
    Trace trace = playScript(toLevel(1) + R"(
press OnPauseClick
frames 1
press OnHomeClick
frames 1
press OnPauseClick
press OnHomeClick
wait 2
)");
    auto presses = trace.of("press", "op", "OnHomeClick");
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0]["ok"], true);
    EXPECT_EQ(presses[1]["ok"], false);
    EXPECT_EQ(trace.of("press", "op", "OnPauseClick").back()["ok"], false);
    EXPECT_EQ(trace.of("scene", "name", "MainMenu").size(), 2u);  // the launch one and the one home press
}

// The launch ads come once per app run, with the first menu: a later launch's manager makes its plain load
// and its two load-and-shows there, puts one ad on screen beside the controller's, and a return home brings
// no manager and no app-open ad.
TEST(PlayLoop, TheLaunchAdsComeWithTheFirstMenuOnlyAndOneOfTheManagersAtATime) {
    Trace trace = playScript("set firstTime 1\n" + toLevel(1) + R"(
press OnPauseClick
frames 2
press OnHomeClick
wait 2
show OpenAdManager
state
)");
    auto menus = trace.of("scene", "name", "MainMenu");
    ASSERT_EQ(menus.size(), 2u);
    const int first = menus[0]["f"], home = menus[1]["f"];
    int loads = 0, shows = 0, later = 0;
    for (const auto& l : trace.of("ad", "format", "appOpen")) {
        if (l["f"] >= home && l.contains("call")) ++later;
        if (l["f"] < first || l["f"] > first + 30) continue;
        loads += l.value("call", "") == "load";
        shows += l.value("call", "") == "show";
    }
    EXPECT_EQ(loads, 3) << "one plain load and two load-and-shows";
    EXPECT_EQ(shows, 2) << "the controller's launch ad and one of the manager's";
    EXPECT_EQ(later, 0);
    EXPECT_EQ(trace.of("store", "key", "firstTime").size(), 1u) << "only the script's own set";
    EXPECT_EQ(trace.first("object", "name", "OpenAdManager")["exists"], false);
    EXPECT_EQ(trace.of("state").back()["adOnScreen"], nullptr);
}

// The three mode buttons share one operation: press reaches the first, tap the one at a path.
TEST(PlayLoop, TapReachesTheOneButtonAtAPathAndIsTracedLikeAPress) {
    Trace trace = playScript(R"(wait 9
ad close
ad close
wait 1
press GetCoins
wait 0.5
press play
wait 0.2
press SelectFirst
frames 2
press selectTrain
wait 0.5
ad close
press openModespanel
frames 2
tap ModePanel/2
frames 2
press SelectMode
frames 2
tap ModePanel/3
tap ModePanel/0
tap NoSuchPanel/1
tap ModeSelectBtn
frames 2
)");
    std::vector<std::string> modes;
    for (const auto& l : trace.of("analytics"))
        if (l["event"].get<std::string>().ends_with("Mode")) modes.push_back(l["event"]);
    EXPECT_EQ(modes, (std::vector<std::string>{"HighwayMode", "CityMode", "HillMode"}));

    auto taps = trace.of("press");
    taps.erase(taps.begin(), taps.end() - 6);
    const auto line = [](const nlohmann::json& l) {
        return l["op"].dump() + " " + l["arg"].dump() + " " + l["ok"].dump();
    };
    EXPECT_EQ(line(taps[0]), R"("SelectMode" null true)");
    EXPECT_EQ(line(taps[1]), R"("SelectMode" null true)");  // press
    EXPECT_EQ(line(taps[2]), R"("SelectMode" null true)");
    EXPECT_EQ(line(taps[3]), "null null false");  // the panel's title: no button there
    EXPECT_EQ(line(taps[4]), "null null false");  // nothing at the path
    // The forward button is shown once a mode is chosen; a button's own object is a path too.
    EXPECT_EQ(line(taps[5]), R"("openModeWeatherPanel" null true)");
    for (const auto& l : taps) EXPECT_EQ(l.size(), 6u) << l.dump();  // f, t, kind, op, arg, ok
}

}  // namespace

namespace {

// A script with ever new tags: each contact gets a probe of its own, and the search for a real object with
// the next tag walks the scene, not every probe made so far (which made such scripts quadratic).
TEST(PlayLoop, ContactsWithNewTagsKeepTheirProbesUnderOneRootTheSearchSkips) {
    auto parsed = runner::parseScript(toLevel(1) + "press StartEngine\nwait 1\n");
    ASSERT_TRUE(parsed.ok());
    std::FILE* out = std::tmpfile();
    app::GameApp game(std::make_unique<engine::MemoryStore>());
    runner::Runner runner(game, out, {});
    runner.run(parsed.commands);
    auto& scenes = game.engine().scenes();
    const size_t roots = scenes.active().roots().size();

    for (int i = 0; i < 200; ++i) runner.execute(runner::cmd::Contact{"tag" + std::to_string(i)});
    runner.execute(runner::cmd::Frames{1});
    EXPECT_EQ(scenes.active().roots().size(), roots + 1) << "one root holds every probe";
    auto probe = scenes.findActiveWithTag("tag7");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->name(), "Probe:tag7");
    ASSERT_TRUE(probe->parent());
    EXPECT_TRUE(probe->parent()->getComponent<engine::Animator>()) << "under a parent carrying an animator";

    // A tag seen before reuses its probe.
    runner.execute(runner::cmd::Contact{"tag7"});
    EXPECT_EQ(scenes.findActiveWithTag("tag7"), probe);
    std::fflush(out);
    std::rewind(out);
    std::string last, line;
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        if (line.find(R"("kind":"contact")") != std::string::npos) last = line;
        line.clear();
    }
    std::fclose(out);
    EXPECT_NE(last.find(R"("object":"Probe:tag7","ok":true)"), std::string::npos) << last;
}

}  // namespace
