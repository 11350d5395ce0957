/*
 * Checks two view switches of the driving scene: the button that cycles through a bus's cameras,
 * and the dashboard that replaces a set of meshes. Each has a small scene struct that lays out the
 * objects, starts the component and offers short queries on what is shown. The tests press or open
 * step by step and look at the objects after each step, since both components work by switching
 * objects or renderers on and off. The failure tests also fix how far an operation gets before it
 * throws, and what the next call then does.
 */
#include "driving/camera_change.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "driving/dashboard_view.h"
#include "driving_world.h"
#include "level/level_manager.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/missing_reference.h"
#include "platform/vehicle/driving_camera.h"

using engine::Ref;
using engine::SceneObject;

namespace {

// Four buses with their views, the driving camera and a LevelManager whose player is bus `player`.
// Laid out opposite to what the return step sets (extra cameras on, bodies off, bus child 0 on, orbit
// off) so every switch of that step shows.
struct CameraScene {
    // Declared before the refs so that it is destroyed after them.
    drivingtest::World w;
    Ref<game::CameraChange> cc;
    Ref<SceneObject> view;  // child 0 of the driving camera
    std::array<Ref<SceneObject>, 4> buses;

    explicit CameraScene(int player = 0) {
        w.load([&](engine::Scene& s) {
            auto drive = s.root("DriveMainCamera");
            drive->addComponent<vehicle::DrivingCamera>()->orbit = false;
            view = drive->addChild("view");
            cc = s.root("holder")->addComponent<game::CameraChange>();
            cc->DriveMainCamera = drive;
            cc->Camera.resize(12);
            for (size_t b = 0; b < 4; ++b) {
                buses[b] = s.root("bus");
                // Added before the other children because the return step switches the bus's child
                // 0.
                buses[b]->addChild("child0");
                // Bus b owns the view slots 2b and 2b + 1 and the extra slot 8 + b: bus 3, for
                // example, has 6, 7 and 11.
                for (size_t slot : {2 * b, 2 * b + 1}) {
                    cc->Camera[slot] = buses[b]->addChild("Camera[" + std::to_string(slot) + "]");
                    cc->Camera[slot]->setActive(false);
                }
                cc->Camera[8 + b] = buses[b]->addChild("Camera[" + std::to_string(8 + b) + "]");
                auto body = buses[b]->addChild("BusBody");
                body->setActive(false);
                cc->BusBody.push_back(body);
            }
            s.root("level")->addComponent<game::LevelManager>()->player = buses[static_cast<size_t>(player)];
        });
        // Whatever the level set-up did at creation, the bus in play is the one this scene says.
        game::LevelManager::instance = w.find("level")->getComponent<game::LevelManager>();
        game::LevelManager::instance->player = buses[static_cast<size_t>(player)];
        // One frame lets the components start before a test presses anything.
        w.frames(1);
    }
    void press() { cc->ChangeCamera(); }
    // Reads the object's own switch, not whether its parents are active; at() turns a wrong slot
    // number into an exception.
    [[nodiscard]] bool on(size_t slot) const { return cc->Camera.at(slot)->activeSelf(); }
    [[nodiscard]] bool orbit() const {
        return cc->DriveMainCamera->getComponent<vehicle::DrivingCamera>()->orbit;
    }
};

TEST(CameraChange, ThreePressesMakeOneCycleAndTheReturnStepSetsTheDrivingView) {
    CameraScene cs;
    EXPECT_EQ(game::CameraChange::instance, cs.cc);
    // The second cycle starts from what the first one left. The orbit is then on, so the check
    // after its first press shows that the press really turns it off; in the first cycle it was
    // off from the start.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        cs.press();
        EXPECT_FALSE(cs.view->activeSelf());
        EXPECT_FALSE(cs.orbit());
        EXPECT_TRUE(cs.on(0));
        EXPECT_FALSE(cs.on(1));

        cs.press();
        EXPECT_FALSE(cs.view->activeSelf());
        EXPECT_FALSE(cs.on(0));
        EXPECT_TRUE(cs.on(1));

        cs.press();
        EXPECT_FALSE(cs.on(1));
        EXPECT_TRUE(cs.view->activeSelf());
        EXPECT_TRUE(cs.orbit()) << "on after every return, though the scene had it off";
        EXPECT_FALSE(cs.on(8));
        EXPECT_TRUE(cs.cc->BusBody[0]->activeSelf());
        EXPECT_FALSE(cs.buses[0]->child(0)->activeSelf());
    }
    // Nothing of the other buses was touched.
    for (size_t slot : {2, 3, 4, 5, 6, 7}) EXPECT_FALSE(cs.on(slot));
    // The extra cameras of the other three buses stay on as laid out, while slot 8 was switched
    // off by the return step.
    for (size_t slot : {9, 10, 11}) EXPECT_TRUE(cs.on(slot));
}

TEST(CameraChange, TheStoredBusPicksItsOwnSlots) {
    struct Case {
        int stored;  // -2: never written
        size_t first, second, extra, body;
    };
    // With no stored value the component takes bus 0. Stored 3 leads to views 6 and 7, extra
    // camera 11 and body 3.
    for (const Case& c : std::vector<Case>{{-2, 0, 1, 8, 0}, {1, 2, 3, 9, 1}, {3, 6, 7, 11, 3}}) {
        SCOPED_TRACE(c.stored);
        CameraScene cs(c.stored < 0 ? 0 : c.stored);
        // For -2 the key is left unwritten, which tests the default rather than a stored 0.
        if (c.stored >= 0) cs.w.engine.setInt("CurrentPlayer", c.stored);
        cs.press();
        EXPECT_TRUE(cs.on(c.first));
        cs.press();
        EXPECT_TRUE(cs.on(c.second));
        cs.press();
        EXPECT_FALSE(cs.on(c.extra));
        EXPECT_TRUE(cs.cc->BusBody[c.body]->activeSelf());
        // After the full cycle the remaining view slots are still off, and the extras from 8 on
        // are still on except the one of the bus in play.
        for (size_t s = 0; s < 12; ++s) {
            if (s == c.first || s == c.second) continue;
            EXPECT_EQ(cs.on(s), s >= 8 && s != c.extra) << s;
        }
    }
}

TEST(CameraChange, ABusOutsideTheFourChangesNothingNotEvenTheCounter) {
    CameraScene cs;
    // -1 and 4 lie just outside the valid 0 to 3 on either side.
    for (int stored : {-1, 4}) {
        cs.w.engine.setInt("CurrentPlayer", stored);
        cs.press();
        EXPECT_TRUE(cs.view->activeSelf());
        EXPECT_FALSE(cs.on(0));
    }
    cs.w.engine.setInt("CurrentPlayer", 0);
    // Had the two ignored presses counted, this one would be the return step and slot 0 would stay
    // off.
    cs.press();
    EXPECT_TRUE(cs.on(0)) << "still the first step";
}

TEST(CameraChange, AFailedStepLeavesTheCounterAdvanced) {
    CameraScene cs;
    auto secondView = cs.cc->Camera[1];
    // Emptying the second view's slot makes the second press fail halfway, after the first view
    // has been switched off.
    cs.cc->Camera[1] = nullptr;
    cs.press();
    EXPECT_THROW(cs.press(), engine::MissingReference);
    EXPECT_FALSE(cs.on(0)) << "steps before the failure stay done";

    // Putting the view back does not repeat the failed step. The first view returns on the fifth
    // press, where an undisturbed cycle shows it on the fourth.
    cs.cc->Camera[1] = secondView;
    cs.press();  // the counter is past the second view's step: neither view is shown again
    EXPECT_FALSE(cs.on(0));
    EXPECT_FALSE(cs.on(1));
    cs.press();  // the return step
    EXPECT_TRUE(cs.view->activeSelf());
    EXPECT_TRUE(cs.orbit());
    cs.press();
    EXPECT_TRUE(cs.on(0)) << "a fresh cycle";
}

// Dashboard: mesh[0..2] carry renderers, dashboard[0..1] are laid out inactive.
struct DashboardScene {
    drivingtest::World w;
    Ref<game::DashboardView> dv;

    DashboardScene() {
        w.load([&](engine::Scene& s) {
            dv = s.root("holder")->addComponent<game::DashboardView>();
            for (int k = 0; k < 3; ++k) {
                auto m = s.root("mesh");
                // The component switches these renderers and not the objects, so each mesh needs
                // one.
                m->addComponent<engine::MeshRenderer>();
                dv->mesh.push_back(m);
            }
            for (int k = 0; k < 2; ++k) {
                auto d = s.root("dashboard");
                d->setActive(false);
                dv->dashboard.push_back(d);
            }
        });
        w.frames(1);
    }
    // Gives five flags in a fixed order: the three renderers' enabled states, then the two
    // dashboards' active states. A whole view can then be compared at once.
    [[nodiscard]] std::vector<bool> picture() const {
        std::vector<bool> out;
        for (const auto& m : dv->mesh) out.push_back(m->getComponent<engine::MeshRenderer>()->enabled);
        for (const auto& d : dv->dashboard) out.push_back(d->activeSelf());
        return out;
    }
};

TEST(DashboardView, OpenIsIdempotentAndCloseWorksWithoutOpen) {
    // The two pictures are exact opposites, so an element that is not switched shows up in either
    // direction.
    const std::vector<bool> normal{true, true, true, false, false}, dash{false, false, false, true, true};
    DashboardScene ds;
    EXPECT_EQ(game::DashboardView::instance, ds.dv);
    // Scramble the picture: close must put every element back whatever it was.
    ds.dv->mesh[1]->getComponent<engine::MeshRenderer>()->enabled = false;
    ds.dv->dashboard[0]->setActive(true);
    ds.dv->closeDashboard();
    EXPECT_EQ(ds.picture(), normal);
    ds.dv->openDashboard();
    EXPECT_EQ(ds.picture(), dash);
    // A second open must leave the picture alone; a toggle would bring the meshes back here.
    ds.dv->openDashboard();
    EXPECT_EQ(ds.picture(), dash);
    for (const auto& m : ds.dv->mesh) EXPECT_TRUE(m->activeSelf()) << "the objects stay active";
}

TEST(DashboardView, AnEntryWithoutRendererStopsTheOperationThere) {
    DashboardScene ds;
    // The insertion moves the old mesh 1 and 2 to places 2 and 3. Opening hides mesh 0, throws at
    // place 1 and so leaves the renderer at place 2 enabled.
    ds.dv->mesh.insert(ds.dv->mesh.begin() + 1, ds.dv->dashboard[0]);  // carries no renderer
    EXPECT_THROW(ds.dv->openDashboard(), engine::MissingReference);
    EXPECT_FALSE(ds.dv->mesh[0]->getComponent<engine::MeshRenderer>()->enabled);
    EXPECT_TRUE(ds.dv->mesh[2]->getComponent<engine::MeshRenderer>()->enabled);
    EXPECT_FALSE(ds.dv->dashboard[1]->activeSelf()) << "the dashboard loop is not reached";

    // With both lists empty there is nothing to look up, so opening does nothing and does not
    // throw.
    ds.dv->mesh.clear();
    ds.dv->dashboard.clear();
    EXPECT_NO_THROW(ds.dv->openDashboard());
}

}  // namespace
