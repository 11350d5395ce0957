/*
 * Drives a real game through scripted play, packs the resulting frame into a flat array of slots
 * plus a JSON text for the UI, and checks that both read back as the view holds them. The
 * fixture's helpers run in a fixed chain: script commands change the game, the builder fills the
 * frame from it, and the packer encodes that frame. The layout test needs no game and compares the
 * slot tables with the enums and with the JSON description given to the page.
 */
#include "web/frame_packer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/game_app.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/engine/memory_store.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "support/to_level.h"
#include "view/captions.h"
#include "view/frame_builder.h"
#include "view/input_shaping.h"
#include "web/frame_layout.h"

namespace web {
namespace {

namespace slot = layout::slot;
namespace object = layout::object;

// Members initialise in declaration order, so game_ and out_ must stay above runner_, whose
// constructor takes both.
class Packed : public ::testing::Test {
protected:
    Packed() : out_(std::tmpfile()), runner_(game_, out_, {}) { game_.boot(); }
    ~Packed() override { std::fclose(out_); }

    // Runs every command before packing once, so tests see only the state at the end of the
    // script. A script that fails to parse runs nothing and packs nothing.
    void play(const std::string& script) {
        auto parsed = runner::parseScript(script);
        ASSERT_TRUE(parsed.ok()) << parsed.errors.front().message;
        for (const auto& c : parsed.commands) runner_.execute(c.action);
        pack();
    }
    void pack() {
        builder_.build(game_.engine(), game_.ads(), frame_);
        packer_.pack(frame_);
    }
    [[nodiscard]] std::int32_t i32(size_t at) const {
        return static_cast<std::int32_t>(packer_.slots().at(at));
    }
    // Floats are stored as raw bits in a 32-bit slot, so reading one back is a reinterpretation
    // rather than a numeric conversion, and exact comparison is right.
    [[nodiscard]] float f32(size_t at) const { return std::bit_cast<float>(packer_.slots().at(at)); }

    app::GameApp game_{std::make_unique<engine::MemoryStore>()};
    std::FILE* out_;
    runner::Runner runner_;
    view::FrameBuilder builder_;
    view::Frame frame_;
    FramePacker packer_;
};

TEST(FrameLayout, EveryHeadFieldHasSlotsOfItsOwnAndTheTablesMatchTheCodes) {
    std::set<int> used;
    for (const auto& f : layout::kHead)
        for (int i = 0; i < f.count; ++i) EXPECT_TRUE(used.insert(f.slot + i).second) << f.name;
    // Together with the next check this rules out gaps: slots 0, 1 and 3 would give a size of 3
    // but a highest slot of 3 instead of 2.
    EXPECT_EQ(static_cast<int>(used.size()), layout::kHeadSlots);
    EXPECT_EQ(*used.rbegin(), layout::kHeadSlots - 1);
    // Counts from the last enumerator, so a value added after Thing needs this line changed as
    // well as the table.
    EXPECT_EQ(layout::kDraws.size(), static_cast<size_t>(view::Draw::Thing) + 1);
    EXPECT_EQ(layout::kCameraModes.size(), static_cast<size_t>(view::CameraView::Mode::CutScene) + 1);
    EXPECT_EQ(layout::kAdFormats[0], adsdk::traceName(adsdk::Format::Interstitial));
    EXPECT_EQ(layout::kAdFormats[2], adsdk::traceName(adsdk::Format::AppOpen));
    EXPECT_EQ(layout::kBannerSizes[1], adsdk::traceName(adsdk::AdSize::MediumRectangle300x250));
    EXPECT_EQ(layout::kBannerPositions[3], adsdk::traceName(adsdk::AdPosition::BottomRight));

    // What the page reads at start describes the same slots.
    auto j = nlohmann::json::parse(FramePacker::layoutJson());
    EXPECT_EQ(j["headSlots"], layout::kHeadSlots);
    EXPECT_EQ(j["head"]["cameraPosition"]["slot"], slot::cameraPosition);
    EXPECT_EQ(j["head"]["car"]["count"], 7);
    EXPECT_EQ(j["object"]["stride"], object::stride);
    EXPECT_EQ(j["draws"].size(), layout::kDraws.size());
    EXPECT_EQ(j["shaping"]["wheelReturn"], view::kPageControls.wheelReturn) << "the page's own shaping table";
}

TEST_F(Packed, TheLevelInPlayReadsBackAsTheViewHasIt) {
    play(testing_support::toLevel(1));
    ASSERT_EQ(frame_.screen, view::Screen::Level);
    EXPECT_EQ(i32(slot::level), 1);
    EXPECT_EQ(i32(slot::coins), frame_.coins);
    EXPECT_EQ(i32(slot::cameraMode), static_cast<int>(view::CameraView::Mode::Chase));
    EXPECT_EQ(f32(slot::car), frame_.bus.speed);
    EXPECT_EQ(f32(slot::busPosition + 2), frame_.bus.position.z);

    // Every object with a model, in the view's order, each record as the view has it.
    size_t at = layout::kHeadSlots;
    int count = 0;
    for (const auto& o : frame_.world) {
        // Objects that draw nothing get no record, so at must not advance for them or every later
        // comparison would be misaligned.
        if (o.draw == view::Draw::None) continue;
        // Stops the test unless a whole record still fits, before any of its slots are read.
        ASSERT_LE(at + object::stride, packer_.slots().size());
        EXPECT_EQ(i32(at + object::id), static_cast<int>(o.id));
        EXPECT_EQ(i32(at + object::draw), static_cast<int>(o.draw));
        EXPECT_EQ(i32(at + object::model), o.model);
        EXPECT_EQ(f32(at + object::position), o.position.x);
        EXPECT_EQ(f32(at + object::rotation + 3), o.rotation.w);
        EXPECT_EQ(f32(at + object::size + 2), o.size.z);
        at += object::stride;
        ++count;
    }
    EXPECT_EQ(i32(slot::worldCount), count);
    // The records must end exactly where the array does, with nothing left over.
    EXPECT_EQ(at, packer_.slots().size());
    // Keeps the loop from passing on an almost empty world.
    EXPECT_GT(count, 20);
}

TEST_F(Packed, TheUiTextIsWrittenAgainOnlyWhenItChanged) {
    play("wait 9\nad close\nad close\nwait 1\n");
    const auto version = i32(slot::uiVersion);
    // A copy, to compare with the text after later packs.
    const std::string text = packer_.ui();
    auto ui = nlohmann::json::parse(text);
    EXPECT_EQ(ui["scene"], "MainMenu");
    EXPECT_FALSE(ui["ui"].empty());
    // A button without a text of its own carries the game's caption, the one table every front-end reads.
    int captioned = 0;
    // A std::function so the lambda can call itself by name for the children under "c".
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& list) {
        for (const auto& n : list) {
            if (n.contains("cap")) {
                EXPECT_EQ(n["cap"], view::captionOf(n["op"].get<std::string>())) << n["p"];
                ++captioned;
            }
            if (n.contains("c")) walk(n["c"]);
        }
    };
    walk(ui["ui"]);
    EXPECT_GT(captioned, 0);
    // Rebuilds and packs with no command in between, so the version must hold still.
    pack();
    EXPECT_EQ(i32(slot::uiVersion), version) << "nothing changed";
    play("press GetCoins\nwait 0.5\n");
    EXPECT_GT(i32(slot::uiVersion), version);
    EXPECT_NE(packer_.ui(), text);
}

}  // namespace
}  // namespace web
