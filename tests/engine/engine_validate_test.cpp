/*
 * Exercises the engine's self-check: validate() must return nothing for a world in ordinary use
 * and one finding for each structure broken by hand. The fixture loads a small scene and runs one
 * tick; tests then change it through public calls, or through a friend class that hands out
 * references to private members. The broken-invariant cases share one engine, so each has to be
 * undone before the next begins. Other tests cover handle identity after destruction and, where
 * the build macros are defined, the messages with which the program stops.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/box_collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/rigidbody.h"

namespace engine {

// The one way in to the engine's private state, for corrupting it on purpose (every engine class that
// keeps bookkeeping names it a friend).
class TestAccess {
public:
    // These accessors return references, so a write lands in the engine's own data and not in a
    // copy.
    static std::vector<Component*>& updateList(Engine& e) { return e.updateList_; }
    static SceneObject*& parent(SceneObject& o) { return o.parent_; }
    static bool& activeInHierarchy(SceneObject& o) { return o.activeInHierarchy_; }
    static std::vector<size_t>& physicsActive(Engine& e) { return e.physics().active_; }
    // Queues a call directly with the scheduler, so the owner need not belong to any object. It is
    // due ten seconds ahead and no test here ticks that far, so it stays pending until pruned. The
    // label "stray" is what the finding quotes.
    static void schedule(Engine& e, const std::shared_ptr<Component>& owner) {
        e.scheduler().schedule(*owner, &Component::update, e.time() + 10.0, e.frame(), "stray");
    }
    static void prune(Engine& e) { e.scheduler().prune(); }
};

}  // namespace engine

using namespace engine;

namespace {

class Ticker : public Component {
public:
    void update() override { ++updates; }
    void later() {}
    // Has no exit, so a count of running sequences that drops to zero cannot come from this one
    // finishing by itself.
    Sequence forever() {
        for (;;) co_await waitSeconds(1.0f);
    }
    int updates = 0;
};

class EngineValidateTest : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60.0;
    // A small world with every structure the checks read: a hierarchy under an inactive parent, a body
    // with a trigger child, a wall, delayed calls and a sequence.
    void SetUp() override {
        // The layout is kept under its name, so a test can load "World" again and have this
        // function build everything anew.
        engine.scenes().registerScene("World", [](Scene& s) {
            auto bus = s.root("bus");
            bus->addComponent<Rigidbody>();
            bus->addComponent<Ticker>();
            bus->addChild("trigger")->addComponent<BoxCollider>()->setTrigger(true);
            auto level = s.root("level");
            // Switched off before its children exist, so "wall" and "sign" are created under an
            // inactive parent.
            level->setActive(false);
            level->addChild("wall")->addComponent<BoxCollider>();
            level->addChild("sign");
            s.root("clock")->addComponent<Ticker>();
        });
        engine.scenes().loadImmediately("World");
        auto clock = engine.scenes().find("clock")->getComponent<Ticker>();
        // Five seconds is far beyond the few 1/60 s ticks a test runs, so the call is still
        // pending whenever a test counts it.
        clock->invoke(&Ticker::later, 5.0f);
        clock->startSequence(clock->forever());
        // This is frame 1, which is why the death test below expects its message to say frame 2.
        engine.tick(kStep);
    }
    Ref<SceneObject> find(const std::string& name) { return engine.scenes().find(name); }
    Engine engine{std::make_unique<MemoryStore>()};
};

// Each round makes its changes, runs one tick and only then validates, so nothing is asked of the
// state between destroy() and the end of the frame.
TEST_F(EngineValidateTest, AWorldInUseHasNoFindingsThroughSwitchesDestructionAndLoads) {
    EXPECT_EQ(engine.validate(), std::vector<std::string>{});
    find("level")->setActive(true);
    find("bus")->addChild("late")->addComponent<Ticker>();
    engine.tick(kStep);
    EXPECT_EQ(engine.validate(), std::vector<std::string>{});
    find("clock")->destroy();
    find("trigger")->setActive(false);
    engine.tick(kStep);
    EXPECT_EQ(engine.validate(), std::vector<std::string>{});
    engine.scenes().loadImmediately("World");
    engine.tick(kStep);
    EXPECT_EQ(engine.validate(), std::vector<std::string>{});
}

TEST_F(EngineValidateTest, ACallOrSequenceOfADestroyedComponentGoesAtTheDestructionStep) {
    auto clock = find("clock");
    // Both counts are checked first, so the zeros below show a removal and not a call or sequence
    // that was never there.
    ASSERT_EQ(engine.scheduler().pendingCalls(), 1u);
    ASSERT_EQ(engine.scheduler().runningSequences(), 1u);
    clock->destroy();
    engine.tick(kStep);
    EXPECT_EQ(engine.scheduler().pendingCalls(), 0u) << "not left until it would have fallen due";
    EXPECT_EQ(engine.scheduler().runningSequences(), 0u);
}

// Each invariant broken once: the finding names it, and once put back nothing is found.
TEST_F(EngineValidateTest, EachBrokenInvariantIsReportedOnce) {
    auto stray = std::make_shared<Ticker>();  // a component of no object
    // The finding is a fragment to look for in the message, not the whole text. The restore step
    // must undo its corrupt step exactly, or the next case starts with a finding already present.
    struct Case {
        const char* what;
        std::function<void()> corrupt, restore;
        const char* finding;
    };
    // Raw pointers are enough here: nothing in this test ticks, loads or destroys, so both objects
    // outlive the cases.
    SceneObject* trigger = find("trigger").get();
    SceneObject* sign = find("sign").get();
    const std::vector<size_t> active = TestAccess::physicsActive(engine);
    // The lambdas capture by reference and run in the loop below, in this order. The "call outside
    // the world" case releases the stray component, so any case that uses it must stand no later
    // than that one.
    const Case cases[] = {
        {"update list", [&] { TestAccess::updateList(engine).push_back(stray.get()); },
         [&] { TestAccess::updateList(engine).pop_back(); },
         "1 of its entries are not in the component list"},
        {"parent link", [&] { TestAccess::parent(*trigger) = find("clock").get(); },
         [&] { TestAccess::parent(*trigger) = find("bus").get(); }, "'trigger'"},
        {"active flag", [&] { TestAccess::activeInHierarchy(*sign) = true; },
         [&] { TestAccess::activeInHierarchy(*sign) = false; }, "'sign'"},
        {"call of a destroyed owner",
         [&] {
             // The only owner of this component is the local pointer, so it dies when the lambda
             // returns and its call is left behind.
             auto gone = std::make_shared<Ticker>();
             TestAccess::schedule(engine, gone);
         },
         [&] { TestAccess::prune(engine); }, "a delayed call 'stray' is left for a destroyed component"},
        {"call outside the world", [&] { TestAccess::schedule(engine, stray); },
         [&] {
             // Released before pruning, so that prune() meets the call of a component that no
             // longer exists.
             stray.reset();
             TestAccess::prune(engine);
         },
         "which has left the world"},
        {"physics active set", [&] { TestAccess::physicsActive(engine).clear(); },
         [&] { TestAccess::physicsActive(engine) = active; }, "missing from the physics' active set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(engine.validate(), std::vector<std::string>{});
        c.corrupt();
        auto findings = engine.validate();
        // Runs before the assertions, because a failing ASSERT leaves the test at once and the
        // fixture would then be torn down with a corrupted engine.
        c.restore();
        ASSERT_EQ(findings.size(), 1u) << (findings.empty() ? "" : findings[0]);
        EXPECT_NE(findings[0].find(c.finding), std::string::npos) << findings[0];
        EXPECT_EQ(engine.validate(), std::vector<std::string>{});
    }
}

TEST_F(EngineValidateTest, HandlesCompareByIdentityAfterTheTargetIsGone) {
    Ref<SceneObject> bus = find("bus"), sameBus = find("bus"), level = find("level");
    Ref<Component> ticker = bus->getComponent<Ticker>();
    EXPECT_EQ(ticker, bus->getComponent<Ticker>()) << "an upcast keeps the id";
    EXPECT_NE(bus.id(), 0u);
    EXPECT_NE(ticker.id(), bus.id()) << "objects and components share one counter";
    bus->destroy();
    level->destroy();
    engine.tick(kStep);
    // Both targets are gone from here on, so comparing pointers would find null on both sides;
    // only the ids can tell the handles apart.
    ASSERT_FALSE(bus.alive());
    ASSERT_FALSE(level.alive());
    EXPECT_EQ(bus, sameBus);
    EXPECT_FALSE(bus == level) << "two dead handles are not equal for want of an address";
    EXPECT_FALSE(bus == Ref<SceneObject>()) << "a dead handle is not an unset one";
    EXPECT_TRUE(bus == nullptr) << "but it points at nothing";
    auto fresh = engine.scenes().active().root("bus");
    EXPECT_FALSE(fresh == bus) << "a new object is not the old one, wherever it sits";
}

#ifdef BUSGAME_VALIDATE
using EngineValidateDeathTest = EngineValidateTest;

// The threadsafe style runs the test again from its start in a child process, SetUp included. The
// flag is broken and the frame run only in that child, so the parent's engine stays whole.
TEST_F(EngineValidateDeathTest, AFrameThatLeavesTheStructureBrokenStopsWithTheFinding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SceneObject* sign = find("sign").get();
    EXPECT_DEATH(
        {
            TestAccess::activeInHierarchy(*sign) = true;
            engine.tick(kStep);
        },
        "engine validation, frame 2: 'sign' .* caches activeInHierarchy true");
}
#endif

#ifdef BUSGAME_ASSERTS
using EngineAssertDeathTest = EngineValidateTest;

// Each statement dies in its own child process, so the four do not influence one another. The
// second argument is a pattern searched for in what the child wrote to its error output.
TEST_F(EngineAssertDeathTest, BrokenPreconditionsStopTheProgramWithTheirReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(find("trigger")->setDontDestroyOnLoad(), "only a root object can survive scene loads");
    EXPECT_DEATH(engine.tick(-kStep), "a frame lasts a finite, non-negative time");
    EXPECT_DEATH(engine.scenes().registerAlias("Elsewhere", "Nowhere"), "an alias names a registered layout");
    EXPECT_DEATH(engine.setTimeScale(-1.0f), "the time scale is a finite number");
}
#endif

}  // namespace
