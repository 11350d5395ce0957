/*
 * Runs the demo on a real game app and checks its exit code, its account of the steps and its
 * error text. Each test hands a settings store to one helper, which builds the app, plays and
 * returns all three. The store decides the starting point: an in-memory one begins fresh, a file
 * carries coins on.
 */
#include "bots/demo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "app/store_location.h"
#include "platform/engine/memory_store.h"

namespace bots {
namespace {

struct Outcome {
    int code;
    std::string account;
    std::string error;
};

// The store moves into the app, which dies on return, so a second call can reopen the same file.
// `prepare` sees the built app before the demo starts.
Outcome play(std::unique_ptr<engine::SettingsStore> store,
             const std::function<void(app::GameApp&)>& prepare = {}) {
    app::GameApp game(std::move(store));
    if (prepare) prepare(game);
    std::ostringstream out, err;
    Demo demo(game, out, err, {});
    int code = demo.run();
    return {code, out.str(), err.str()};
}

bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Demo, PlaysFromTheSplashThroughLevelOneToLevelTwoAndHome) {
    Outcome r = play(std::make_unique<engine::MemoryStore>());
    EXPECT_EQ(r.code, 0) << r.error << r.account;
    EXPECT_TRUE(r.error.empty()) << r.error;
    for (const char* step :
         {"Claimed the reward: 150 coins", "Level 1 complete: 450 coins, progress 1",
          "Level 2 loaded (night, rain)", "Back home: 450 coins, level 2 open", "Demo finished"})
        EXPECT_TRUE(mentions(r.account, step)) << "missing '" << step << "' in:\n" << r.account;
    EXPECT_TRUE(mentions(r.account, "Closed an app-open ad")) << "the first menu start shows one";
}

TEST(Demo, ASecondRunOnTheSameSaveGoesOnFromWhatItHolds) {
    auto path =
        std::filesystem::temp_directory_path() / ("busgame-demo-" + std::to_string(getpid())) / "save.db";
    // Process ids come round again: a folder left by an aborted run could hold a claimed reward.
    std::filesystem::remove_all(path.parent_path());
    std::string error;
    ASSERT_EQ(play(app::openStore(path, error)).code, 0) << error;
    Outcome again = play(app::openStore(path, error));
    std::filesystem::remove_all(path.parent_path());
    EXPECT_EQ(again.code, 0) << again.error << again.account;
    EXPECT_TRUE(mentions(again.account, "The reward was claimed before: 450 coins")) << again.account;
    // The reward's 150 is not paid twice: 450 held plus 300 for level 1 gives 750.
    EXPECT_TRUE(mentions(again.account, "Level 1 complete: 750 coins, progress 1")) << again.account;
}

TEST(Demo, AStepThatNeverComesStopsTheDemoWithAMessageAndExitCodeOne) {
    // A menu without its reward panel or main screen: the demo cannot go on from there.
    Outcome r = play(std::make_unique<engine::MemoryStore>(), [](app::GameApp& game) {
        // Takes the menu's name before the demo runs, so the wait for the reward panel runs out.
        game.engine().scenes().registerScene("MainMenu", [](engine::Scene& s) { s.root("Empty"); });
    });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(mentions(r.error, "timed out")) << r.error;
    EXPECT_TRUE(mentions(r.error, "reward panel")) << r.error;
    EXPECT_TRUE(mentions(r.account, "The menu opened")) << "the steps before are told";
}

}  // namespace
}  // namespace bots
