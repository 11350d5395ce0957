#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/box_collider.h"
#include "platform/engine/button.h"
#include "platform/engine/full_screen_panel.h"
#include "platform/engine/guarded.h"
#include "platform/engine/image.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/text.h"
#include "platform/engine/time.h"

using namespace engine;

namespace {

std::vector<std::string>* journal = nullptr;
void note(const std::string& s) { journal->push_back(s); }

// Records every hook it gets, under its object's name.
class Probe : public Component {
public:
    void awake() override { note(gameObject()->name() + ".awake"); }
    void start() override { note(gameObject()->name() + ".start"); }
    void update() override { note(gameObject()->name() + ".update"); }
    void onTriggerEnter(BoxCollider& other) override { note(gameObject()->name() + ".contact:" + other.gameObject()->name()); }
    void later() { note(gameObject()->name() + ".later"); }
    void fail() { throw MissingReference("lamp"); }
    Sequence waits() {
        note("seq.begin");
        co_await waitSeconds(0.5);
        note("seq.game");
        co_await waitRealtime(0.5);
        note("seq.real");
        co_await nextFrame();
        note("seq.next");
    }
};

// In its update, does one thing to another object: switch it off, switch it on, or destroy it.
class Switcher : public Component {
public:
    enum class Act { Off, On, Destroy };
    Act act = Act::Off;
    Ref<SceneObject> target;
    void update() override {
        note(gameObject()->name() + ".update");
        if (act == Act::Off) target->setActive(false);
        if (act == Act::On) target->setActive(true);
        if (act == Act::Destroy) target->destroy();
    }
};

// Delayed calls that note their own name, for order checks.
class Caller : public Component {
public:
    void a() { note("a"); }
    void b() { note("b"); }
    void c() { note("c"); }
    void d() { note("d"); }
    void again() {
        note("again");
        invoke(&Caller::a, 0.0f);
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    Scene& scene(const std::function<void(Scene&)>& build) {
        engine.scenes().registerScene("T", build);
        engine.scenes().loadImmediately("T");
        return engine.scenes().active();
    }
    int count(const std::string& s) const { return static_cast<int>(std::count(log.begin(), log.end(), s)); }
    std::vector<std::string> log;
    Engine engine{std::make_unique<MemoryStore>()};
    static constexpr double kStep = 1.0 / 60.0;
};

TEST_F(EngineTest, EveryAwakeOfASceneRunsBeforeAnyStartAndInactiveObjectsWaitForActivation) {
    scene([](Scene& s) {
        s.root("a")->addComponent<Probe>();
        auto b = s.root("b");
        b->addComponent<Probe>();
        auto hidden = s.root("hidden");
        hidden->addComponent<Probe>();
        hidden->setActive(false);
    });
    EXPECT_EQ(log, (std::vector<std::string>{"a.awake", "b.awake"}));
    engine.tick(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"a.awake", "b.awake", "a.start", "b.start", "a.update", "b.update"}));
    log.clear();
    engine.scenes().find("hidden")->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"hidden.awake"}));
    engine.tick(kStep);
    EXPECT_EQ(count("hidden.start"), 1);
    EXPECT_EQ(count("hidden.update"), 1);
}

// Switches another root on while it is created, as a level manager activates the level it loads.
class Activator : public Component {
public:
    void awake() override { Engine::current().scenes().find("later")->setActive(true); }
};

class EnableCounter : public Component {
public:
    void onEnable() override { note(gameObject()->name() + ".enable"); }
    void onDisable() override { note(gameObject()->name() + ".disable"); }
};

TEST_F(EngineTest, AnObjectSwitchedOnDuringTheBuildIsEnabledOnceAndToggledInPairs) {
    scene([](Scene& s) {
        s.root("first")->addComponent<Activator>();
        auto later = s.root("later");
        later->addComponent<EnableCounter>();
        later->setActive(false);
    });
    EXPECT_EQ(count("later.enable"), 1);
    auto later = engine.scenes().find("later");
    later->setActive(false);
    later->setActive(false);
    later->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"later.enable", "later.disable", "later.enable"}));
}

TEST_F(EngineTest, DelayedCallsRunOnALaterFrameInOrderWhileInactiveAndDieWithTheirComponent) {
    scene([](Scene& s) { s.root("a")->addComponent<Probe>(); });
    auto probe = engine.scenes().find("a")->getComponent<Probe>();
    probe->invoke(&Probe::later, 0.0f);
    EXPECT_EQ(count("a.later"), 0);  // never inside the calling operation
    engine.tick(kStep);
    EXPECT_EQ(count("a.later"), 1);

    probe->invoke(&Probe::later, 0.1f);
    engine.scenes().find("a")->setActive(false);
    for (int i = 0; i < 5; ++i) engine.tick(kStep);
    EXPECT_EQ(count("a.later"), 1);
    engine.tick(kStep);  // 6 frames = 0.1 s
    EXPECT_EQ(count("a.later"), 2);

    probe->invoke(&Probe::later, 0.05f);
    engine.scenes().loadImmediately("T");  // the component goes with its scene
    for (int i = 0; i < 10; ++i) engine.tick(kStep);
    EXPECT_EQ(count("a.later"), 2);
}

TEST_F(EngineTest, DelayedCallsNearAndFarComeInDueThenScheduleOrderAcrossLongFrames) {
    scene([](Scene& s) { s.root("caller")->addComponent<Caller>(); });
    auto caller = engine.scenes().find("caller")->getComponent<Caller>();
    // Far beyond the next frames, the same due time twice, a hair apart, and a negative delay.
    caller->invoke(&Caller::d, 40.0f);
    caller->invoke(&Caller::c, 17.0f);
    caller->invoke(&Caller::b, 0.0101f);
    caller->invoke(&Caller::a, 0.0100f);
    caller->invoke(&Caller::again, 0.0101f);
    caller->invoke(&Caller::c, -5.0f);
    engine.tick(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b", "again"}));
    log.clear();
    engine.tick(kStep);  // what a call schedules waits for the next frame, even due at once
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    log.clear();
    engine.tick(16.0);  // 16 s and a bit: the 17 s call is not yet due
    EXPECT_TRUE(log.empty());
    engine.tick(100.0);  // one long frame past both
    EXPECT_EQ(log, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(engine.scheduler().pendingCalls(), 0u);
}

// One delayed call per component, each noting its number: for the many-calls check below.
class Numbered : public Component {
public:
    int number = 0;
    void fire() { note(std::to_string(number)); }
};

// The pass skips buckets that hold nothing; whatever the spread of due times and frame lengths, each call
// must still run in the first frame whose clock reaches it, in (due, schedule) order, as a plain list says.
TEST_F(EngineTest, ManyDelayedCallsRunInTheFrameTheirTimeComesAsAPlainListSays) {
    scene([](Scene& s) {
        for (int i = 0; i < 300; ++i) s.root("n" + std::to_string(i))->addComponent<Numbered>();
    });
    struct Pending {
        double due;
        int number;
    };
    std::vector<Pending> plain;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 300; ++i) {
        auto c = engine.scenes().find("n" + std::to_string(i))->getComponent<Numbered>();
        c->number = i;
        // Near and far (past the wheel's 16 s), and some in the same millisecond bucket a hair apart.
        const float delay = i % 10 == 0 ? 17.0f + 0.001f * static_cast<float>(i)
                            : i % 7 == 0 ? 0.5f + 0.0001f * static_cast<float>(i % 3)
                                         : static_cast<float>(next() % 20000) / 1000.0f;
        c->invoke(&Numbered::fire, delay);
        plain.push_back({engine.time() + delay, i});
    }
    std::stable_sort(plain.begin(), plain.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    size_t done = 0;
    for (int frame = 0; done < plain.size() && frame < 2000; ++frame) {
        log.clear();
        engine.tick(0.0005 + static_cast<double>(next() % 1000) / 10000.0);  // 0.5 ms to 100 ms
        std::vector<std::string> expected;
        while (done < plain.size() && plain[done].due <= engine.time() + 1e-6)
            expected.push_back(std::to_string(plain[done++].number));
        ASSERT_EQ(log, expected) << "frame " << frame << " at " << engine.time();
    }
    EXPECT_EQ(done, plain.size());
    EXPECT_EQ(engine.scheduler().pendingCalls(), 0u);
}

TEST_F(EngineTest, TimeScaleZeroFreezesGameTimeButNotRealTimeWaits) {
    scene([](Scene& s) { s.root("a")->addComponent<Probe>(); });
    auto probe = engine.scenes().find("a")->getComponent<Probe>();
    probe->startSequence(probe->waits());
    probe->invoke(&Probe::later, 0.2f);
    EXPECT_EQ(log.back(), "seq.begin");
    engine.setTimeScale(0.0f);
    for (int i = 0; i < 120; ++i) engine.tick(kStep);
    EXPECT_EQ(count("seq.game"), 0);
    EXPECT_EQ(count("a.later"), 0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    engine.setTimeScale(1.0f);
    for (int i = 0; i < 30; ++i) engine.tick(kStep);
    EXPECT_EQ(count("seq.game"), 1);
    EXPECT_EQ(count("a.later"), 1);
    engine.setTimeScale(0.0f);  // the real-time wait goes on at scale 0
    for (int i = 0; i < 31; ++i) engine.tick(kStep);
    EXPECT_EQ(count("seq.real"), 1);
    engine.tick(kStep);
    EXPECT_EQ(count("seq.next"), 1);
}

TEST_F(EngineTest, HeldActivationStopsAtNineTenthsAndPersistentObjectsSurvive) {
    engine.scenes().registerScene("Next", [](Scene& s) { s.root("fresh")->addComponent<Probe>(); });
    engine.scenes().registerAlias("Alias", "Next");
    scene([](Scene& s) {
        auto keep = s.root("keeper");
        keep->addComponent<Probe>();
        keep->setDontDestroyOnLoad();
        s.root("old")->addComponent<Probe>();
    });
    Ref<SceneObject> old = engine.scenes().find("old");
    auto load = engine.scenes().loadScene("Alias");
    load->allowActivation = false;
    for (int i = 0; i < 20; ++i) engine.tick(kStep);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_TRUE(old.alive());
    load->allowActivation = true;
    engine.tick(kStep);
    EXPECT_TRUE(load->isDone());
    EXPECT_FALSE(old.alive());
    EXPECT_THROW((void)old->name(), MissingReference);
    EXPECT_TRUE(engine.scenes().find("keeper").alive());
    EXPECT_TRUE(engine.scenes().find("fresh").alive());
    EXPECT_EQ(count("keeper.awake"), 1);  // not created again
}

TEST_F(EngineTest, ComponentsAddedBetweenFramesJoinInSceneOrderWhereverTheirObjectSits) {
    engine.scenes().registerScene("Next", [](Scene& s) {
        s.root("first")->addChild("slot");
        s.root("second")->addComponent<Probe>();
    });
    scene([](Scene& s) {
        auto keep = s.root("keeper");  // persistent: after the scene's roots in scene order
        keep->addComponent<Probe>();
        keep->setDontDestroyOnLoad();
        auto bus = s.root("bus");
        bus->setDontDestroyOnLoad();
        bus->addComponent<Rigidbody>()->isKinematic = true;
        auto body = bus->addComponent<BoxCollider>();
        body->setTrigger(true);
        body->setSize({8, 1, 1});
    });
    engine.scenes().loadImmediately("Next");
    engine.tick(kStep);
    EXPECT_TRUE(engine.validate().empty());
    // Between frames, as the runner adds its probes: inside the first root, a new root before the
    // persistent ones, an object with children, boxes in the middle of the collider list.
    auto slot = engine.scenes().find("slot");
    auto inner = slot->addChild("inner");
    inner->addComponent<Probe>();
    slot->addComponent<Probe>();  // before its child's in scene order
    auto late = engine.scenes().active().root("late");
    late->addComponent<Probe>();
    for (auto* o : {inner.getOrNull(), late.getOrNull()}) {
        o->addComponent<BoxCollider>();
        EXPECT_TRUE(engine.validate().empty());
    }
    late->setLocalPosition({-2, 0, 0});
    inner->setLocalPosition({2, 0, 0});
    log.clear();
    engine.tick(kStep);
    EXPECT_TRUE(engine.validate().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"slot.start", "inner.start", "late.start", "inner.contact:bus",
                                             "late.contact:bus", "slot.update", "inner.update",
                                             "second.update", "late.update", "keeper.update"}));
}

TEST_F(EngineTest, UnknownSceneNameLogsAnErrorAndChangesNothing) {
    std::vector<std::string> errors;
    ScopedLogSink sink([&](LogLevel l, std::string_view t) {
        if (l == LogLevel::Error) errors.emplace_back(t);
    });
    scene([](Scene& s) { s.root("a"); });
    engine.scenes().loadScene("Nowhere");
    for (int i = 0; i < 5; ++i) engine.tick(kStep);
    EXPECT_EQ(engine.scenes().activeName(), "T");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Nowhere"), std::string::npos);
}

TEST_F(EngineTest, DispatcherLogsOneErrorLineNamingComponentAndOperationAndGoesOn) {
    std::vector<std::string> errors;
    ScopedLogSink sink([&](LogLevel l, std::string_view t) {
        if (l == LogLevel::Error) errors.emplace_back(t);
    });
    scene([](Scene& s) { s.root("a")->addComponent<Probe>(); });
    auto probe = engine.scenes().find("a")->getComponent<Probe>();
    probe->invoke(&Probe::fail, 0.0f, "fail");
    engine.tick(kStep);
    engine.tick(kStep);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Probe.fail: lamp");
    EXPECT_EQ(count("a.update"), 2);
    EXPECT_EQ(engine.dispatcher().failures(), 1u);
}

TEST_F(EngineTest, GuardedKeepsStepsDoneAndDropsOnlyMissingReferencesAndRangeErrors) {
    int steps = 0;
    Ref<SceneObject> unset;
    std::vector<int> list;
    guarded([&] {
        ++steps;
        unset->setActive(true);
        ++steps;
    });
    guarded([&] {
        ++steps;
        list.at(3) = 1;
    });
    EXPECT_EQ(steps, 2);
    EXPECT_THROW(guarded([] { throw std::logic_error("bug"); }), std::logic_error);
}

TEST_F(EngineTest, ATriggerContactBeginsOncePerOverlapAndBothSidesHearIt) {
    scene([](Scene& s) {
        auto bus = s.root("bus");
        bus->addComponent<Rigidbody>();
        bus->addComponent<Probe>();
        auto body = bus->addChild("body");
        body->addComponent<BoxCollider>()->setTrigger(true);
        body->addComponent<Probe>();
        auto wall = s.root("wall");
        wall->setLocalPosition({0, 0, 3});
        wall->addComponent<BoxCollider>();
        wall->addComponent<Probe>();
    });
    auto bus = engine.scenes().find("bus");
    bus->getComponent<Rigidbody>()->velocity = {0, 0, 60};  // one unit per frame
    for (int i = 0; i < 6; ++i) engine.tick(kStep);
    EXPECT_EQ(count("bus.contact:wall"), 1);
    EXPECT_EQ(count("body.contact:wall"), 1);
    EXPECT_EQ(count("wall.contact:body"), 1);
    bus->getComponent<Rigidbody>()->isKinematic = true;  // frozen bodies stay put
    auto z = bus->position().z;
    engine.tick(kStep);
    EXPECT_FLOAT_EQ(bus->position().z, z);
}

TEST_F(EngineTest, ContactsBeginningInOneStepComeInSceneOrderWhereverTheBoxesStand) {
    // The walls stand in the opposite order along x to their order in the scene.
    scene([](Scene& s) {
        auto bus = s.root("bus");
        bus->addComponent<Rigidbody>()->isKinematic = true;
        auto body = bus->addComponent<BoxCollider>();
        body->setTrigger(true);
        body->setSize({8, 1, 1});
        for (int i = 0; i < 3; ++i) {
            auto wall = s.root("wall" + std::to_string(i));
            wall->setLocalPosition({2.0f - 2.0f * static_cast<float>(i), 0, 0});
            wall->addComponent<BoxCollider>();
            wall->addComponent<Probe>();
        }
    });
    engine.tick(kStep);
    std::vector<std::string> contacts;
    for (const auto& line : log)
        if (line.find(".contact:") != std::string::npos) contacts.push_back(line);
    EXPECT_EQ(contacts,
              (std::vector<std::string>{"wall0.contact:bus", "wall1.contact:bus", "wall2.contact:bus"}));
}

TEST_F(EngineTest, AcrossAFieldOfBoxesEveryOverlapTheExactTestSeesBeginsOnce) {
    // A grid of walls, one wall wide across all of them, and a box driven through the field and out of
    // it, past where the boxes stood when the pair search was laid out.
    scene([](Scene& s) {
        auto bus = s.root("bus");
        bus->setLocalPosition({-6, 0, -6});
        bus->addComponent<Rigidbody>()->velocity = {48, 0, 36};
        auto body = bus->addComponent<BoxCollider>();
        body->setTrigger(true);
        body->setSize({1.5f, 1, 3});
        for (int i = 0; i < 64; ++i) {
            auto wall = s.root("wall" + std::to_string(i));
            wall->setLocalPosition({2.5f * static_cast<float>(i % 8), 0, 2.5f * static_cast<float>(i / 8)});
            wall->addComponent<BoxCollider>();
            wall->addComponent<Probe>();
        }
        auto wide = s.root("wide");
        wide->setLocalPosition({9, 0, 11});
        wide->addComponent<BoxCollider>()->setSize({40, 1, 0.5f});
        wide->addComponent<Probe>();
    });
    auto bus = engine.scenes().find("bus")->getComponent<BoxCollider>();
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i) names.push_back("wall" + std::to_string(i));
    names.emplace_back("wide");
    std::vector<int> expected(names.size(), 0);
    std::vector<bool> was(names.size(), false);
    for (int frame = 0; frame < 90; ++frame) {
        engine.tick(kStep);
        for (size_t k = 0; k < names.size(); ++k) {
            const bool now = bus->overlaps(*engine.scenes().find(names[k])->getComponent<BoxCollider>());
            if (now && !was[k]) ++expected[k];
            was[k] = now;
        }
    }
    int met = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(count(names[k] + ".contact:bus"), expected[k]) << names[k];
        met += expected[k];
    }
    EXPECT_GT(met, 8);  // the path crosses the field
    EXPECT_EQ(expected.back(), 1);
}

TEST_F(EngineTest, BoxesMovedOnlyThroughWhatHoldsThemBeginContactsAsTheExactTestSees) {
    // The physics looks only at boxes whose objects were told moved: moves made between frames, through a
    // parent two levels up, on an object with two boxes, and on one switched off and on again.
    scene([](Scene& s) {
        auto bus = s.root("bus");
        bus->addComponent<Rigidbody>()->isKinematic = true;
        bus->addComponent<BoxCollider>()->setTrigger(true);
        auto arm = s.root("holder")->addChild("arm");
        arm->addChild("held")->addComponent<BoxCollider>();
        arm->child(0)->addComponent<Probe>();
        auto twin = s.root("twin");
        twin->addComponent<BoxCollider>()->setCenter({0, 0, 4});
        twin->addComponent<BoxCollider>();
        twin->addComponent<Probe>();
        auto blink = s.root("blink");
        blink->addComponent<BoxCollider>();
        blink->addComponent<Probe>();
    });
    auto find = [&](const char* name) { return engine.scenes().find(name); };
    const glm::vec3 away{0, 0, 50};
    find("holder")->setLocalPosition(away);
    find("twin")->setLocalPosition({30, 0, 0});
    find("blink")->setLocalPosition({-30, 0, 0});
    engine.tick(kStep);
    struct Move {
        const char* object;
        glm::vec3 to;
        bool switchOff = false;
    };
    const std::vector<Move> moves = {
        {"holder", {0, 0, 0.5f}},        // through the parent's parent: in
        {"holder", away},                // out
        {"holder", {0.5f, 0, 0}},        // in again
        {"twin", {0, 0, -4}},            // its first box (centre 4 ahead) comes in
        {"twin", {0, 0, 0.8f}},          // the first leaves, the second comes in
        {"blink", {30, 0, 30}, true},    // switched off while far
        {"blink", {0.2f, 0, 0}, false},  // moved while off, switched on inside: begins
        {"blink", {0.2f, 0, 0}, true},   // off: ends
        {"blink", {0.3f, 0, 0}, false},  // on again: begins again
    };
    auto body = find("bus")->getComponent<BoxCollider>();
    std::vector<BoxCollider*> all;
    for (const char* name : {"held", "twin", "blink"})
        for (const auto& c : find(name)->components())
            if (auto* bc = dynamic_cast<BoxCollider*>(c.get())) all.push_back(bc);
    std::vector<bool> was(all.size(), false);
    std::map<std::string, int> expected;
    for (const Move& m : moves) {
        auto o = find(m.object);
        if (m.switchOff) o->setActive(false);
        o->setLocalPosition(m.to);
        if (!m.switchOff) o->setActive(true);
        engine.tick(kStep);
        for (size_t k = 0; k < all.size(); ++k) {
            const bool now = all[k]->participates() && body->overlaps(*all[k]);
            if (now && !was[k]) ++expected[all[k]->gameObject()->name()];
            was[k] = now;
        }
    }
    for (const char* name : {"held", "twin", "blink"})
        EXPECT_EQ(count(std::string(name) + ".contact:bus"), expected[name]) << name;
    EXPECT_EQ(expected["held"], 2);
    EXPECT_EQ(expected["twin"], 2);
    EXPECT_EQ(expected["blink"], 2);
}

TEST_F(EngineTest, ABoxThatStaysPutBeginsAgainOnlyAfterItsOverlapEnded) {
    scene([](Scene& s) {
        auto zone = s.root("zone");
        zone->addComponent<Rigidbody>()->isKinematic = true;
        zone->addComponent<BoxCollider>()->setTrigger(true);
        zone->addComponent<Probe>();
        auto walker = s.root("walker");
        walker->setLocalPosition({0.6f, 0, 0});
        walker->addComponent<BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
    });
    auto zone = engine.scenes().find("zone")->getComponent<BoxCollider>();
    for (int i = 0; i < 3; ++i) engine.tick(kStep);
    EXPECT_EQ(count("zone.contact:walker"), 1);
    // Neither box moves: shrinking, switching off and turning into a plain box each end the overlap.
    zone->setSize({0.2f, 0.2f, 0.2f});
    engine.tick(kStep);
    zone->setSize({1, 1, 1});
    engine.tick(kStep);
    EXPECT_EQ(count("zone.contact:walker"), 2);
    zone->enabled = false;
    engine.tick(kStep);
    zone->enabled = true;
    engine.tick(kStep);
    EXPECT_EQ(count("zone.contact:walker"), 3);
    zone->setTrigger(false);
    engine.tick(kStep);
    zone->setTrigger(true);
    engine.tick(kStep);
    EXPECT_EQ(count("zone.contact:walker"), 4);
}

TEST_F(EngineTest, AnUpdateThatSwitchesOrDestroysALaterObjectIsSeenInTheSamePass) {
    struct Case {
        Switcher::Act act;
        bool targetActiveBefore;
        bool targetUpdates;
    };
    for (Case c : {Case{Switcher::Act::Off, true, false}, Case{Switcher::Act::On, false, true},
                   Case{Switcher::Act::Destroy, true, false}}) {
        Engine e{std::make_unique<MemoryStore>()};
        e.scenes().registerScene("T", [](Scene& s) {
            s.root("first")->addComponent<Switcher>();
            s.root("later")->addComponent<Probe>();
        });
        e.scenes().loadImmediately("T");
        auto later = e.scenes().find("later");
        auto switcher = e.scenes().find("first")->getComponent<Switcher>();
        switcher->target = later;
        switcher->act = Switcher::Act::On;  // the first frame starts both
        e.tick(kStep);
        later->setActive(c.targetActiveBefore);
        switcher->act = c.act;
        log.clear();
        e.tick(kStep);
        EXPECT_EQ(count("later.update"), c.targetUpdates ? 1 : 0) << static_cast<int>(c.act);
        EXPECT_EQ(count("first.update"), 1);
    }
}

TEST_F(EngineTest, WorldTransformsFollowEveryChangeAbove) {
    scene([](Scene& s) { s.root("root")->addChild("mid")->addChild("leaf"); });
    auto root = engine.scenes().find("root");
    auto mid = engine.scenes().find("mid");
    auto leaf = engine.scenes().find("leaf");
    mid->setLocalPosition({1, 0, 0});
    leaf->setLocalPosition({0, 0, 2});
    EXPECT_NEAR(glm::distance(leaf->position(), glm::vec3(1, 0, 2)), 0.0f, 1e-5f);
    root->setEulerAngles({0, 90, 0});
    EXPECT_NEAR(glm::distance(leaf->position(), glm::vec3(2, 0, -1)), 0.0f, 1e-5f);
    mid->rotateSelf({0, -90, 0});
    EXPECT_NEAR(glm::distance(leaf->position(), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    root->setPosition({0, 5, 0});
    EXPECT_NEAR(glm::distance(leaf->position(), glm::vec3(0, 5, 1)), 0.0f, 1e-5f);
    leaf->setPosition({3, 3, 3});
    EXPECT_NEAR(glm::distance(leaf->position(), glm::vec3(3, 3, 3)), 0.0f, 1e-5f);
    // Once its parents are gone, a child still held elsewhere stands at its local position.
    std::shared_ptr<SceneObject> held = leaf.lock();
    root->destroy();
    engine.tick(kStep);
    EXPECT_EQ(held->position(), held->localPosition());
}

// The engine keeps world transforms between questions and, after a move, keeps the rotations. Whatever the
// order of moves, turns and questions, the kept values must be the bits a fresh chain works out.
TEST_F(EngineTest, KeptWorldTransformsEqualAFreshChainToTheBit) {
    Scene& s = scene([](Scene&) {});
    using Chain = std::vector<Ref<SceneObject>>;
    auto makeChain = [&](const std::string& name) {
        Chain c{s.root(name)};
        c.push_back(c[0]->addChild("mid"));
        c.push_back(c[1]->addChild("leaf"));
        return c;
    };
    struct Step {
        const char* what;
        std::function<void(const Chain&)> change;
        bool ask;  // compare afterwards (else the next change meets values not yet worked out)
    };
    const std::vector<Step> steps{
        {"leaf turns",
         [](const Chain& c) { c[2]->setLocalRotation(SceneObject::eulerToQuat({0, 0, 30})); }, true},
        {"mid moves, unasked", [](const Chain& c) { c[1]->setLocalPosition({1, 2, 3}); }, false},
        {"root turns above it", [](const Chain& c) { c[0]->setEulerAngles({0, 90, 0}); }, true},
        {"mid moves in world space", [](const Chain& c) { c[1]->setPosition({4, 0, 0}); }, true},
        {"leaf turns about itself", [](const Chain& c) { c[2]->rotateSelf({10, 0, 0}); }, true},
        {"root moves", [](const Chain& c) { c[0]->setLocalPosition({0, 5, 0}); }, true},
        {"leaf moves, unasked", [](const Chain& c) { c[2]->setLocalPosition({0, 0, 2}); }, false},
        {"mid turns back to none", [](const Chain& c) { c[1]->setRotation(glm::quat(1, 0, 0, 0)); }, true},
        {"root turns back to none",
         [](const Chain& c) { c[0]->setLocalRotation(glm::quat(1, 0, 0, 0)); }, true},
        {"mid's own turn undone",
         [](const Chain& c) { c[1]->setLocalRotation(glm::quat(1, 0, 0, 0)); }, true},
        {"leaf moves in world space, unturned above",
         [](const Chain& c) { c[2]->setPosition({-0.5f, 7, 1}); }, true},
        {"mid moves in world space, unasked",
         [](const Chain& c) { c[1]->setPosition({2, -0.0f, 3}); }, false},
        {"leaf moves again", [](const Chain& c) { c[2]->setPosition({1.25f, 0.5f, -3}); }, true},
        {"leaf turns, unturned above", [](const Chain& c) { c[2]->rotateSelf({0, 0, 15}); }, true},
        {"mid turns in world space",
         [](const Chain& c) { c[1]->setRotation(SceneObject::eulerToQuat({5, 0, 0})); }, true},
        {"root turns, with nothing above", [](const Chain& c) { c[0]->rotateSelf({0, 20, 0}); }, true},
    };
    auto bits = [](auto v) {
        std::vector<uint32_t> out;
        for (int i = 0; i < v.length(); ++i) out.push_back(std::bit_cast<uint32_t>(v[i]));
        return out;
    };
    const Chain kept = makeChain("kept");
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].what);
        steps[k].change(kept);
        if (!steps[k].ask) continue;
        // A new chain given the same changes with no question between them, then asked once.
        const Chain fresh = makeChain("fresh" + std::to_string(k));
        for (size_t j = 0; j <= k; ++j) steps[j].change(fresh);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(bits(kept[i]->position()), bits(fresh[i]->position())) << i;
            EXPECT_EQ(bits(kept[i]->rotation()), bits(fresh[i]->rotation())) << i;
        }
    }
}

// Under an unrotated parent the engine skips the turn; every bit must still be what the full sums give.
TEST_F(EngineTest, TransformsUnderAnUnrotatedParentAreTheFullSumsToTheBit) {
    scene([](Scene& s) { s.root("parent")->addChild("child"); });
    auto parent = engine.scenes().find("parent");
    auto child = engine.scenes().find("child");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<float> values{0.0f, -0.0f, 1.5f, -2.25f, 1e-30f, tiny, -tiny, 3.4e38f, inf, -inf, nan};
    // Bit for bit, except that any NaN matches any NaN: which NaN a sum of infinities and NaNs gives
    // depends on how the compiler ordered its operands (those values take the full sums in the engine).
    auto same = [](auto a, auto b) {
        for (int i = 0; i < a.length(); ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i])))
                return false;
        return true;
    };
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    for (float a : values)
        for (float b : values) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            const glm::vec3 at{a, b, 1.0f}, to{b, -0.0f, a};
            parent->setLocalPosition(at);
            child->setPosition(to);
            EXPECT_TRUE(same(child->localPosition(), glm::inverse(identity) * (to - at)));
            EXPECT_TRUE(same(child->position(), at + identity * child->localPosition()));
            const glm::quat turn(a, b, 0.5f, -0.0f);  // normalised by the engine, NaN and all
            child->setRotation(turn);
            EXPECT_TRUE(same(child->localRotation(), glm::normalize(glm::inverse(identity) * turn)));
            EXPECT_TRUE(same(child->rotation(), identity * child->localRotation()));
        }
}

TEST_F(EngineTest, FrameOrderIsStartInputPhysicsUpdateDelayedCalls) {
    scene([](Scene& s) {
        auto a = s.root("a");
        auto probe = a->addComponent<Probe>();
        a->addComponent<Button>()->bind("Go", [] { note("press"); });
        a->addComponent<Rigidbody>();
        a->addComponent<BoxCollider>()->setTrigger(true);
        auto b = s.root("b");
        b->addComponent<BoxCollider>();
    });
    auto probe = engine.scenes().find("a")->getComponent<Probe>();
    probe->invoke(&Probe::later, 0.0f);
    engine.input().press("Go");
    log.clear();
    engine.tick(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"a.start", "press", "a.contact:b", "a.update", "a.later"}));
}

TEST_F(EngineTest, ButtonsArePressableOnlyWhenActiveInteractableAndUnlocked) {
    scene([](Scene& s) {
        auto level = s.root("levels[1]");
        auto lock = level->addChild("lock");
        auto button = level->addComponent<Button>();
        button->bind("selectLevel", [] { note("level2"); }, 2);
        button->lockMarker = lock;
    });
    std::vector<bool> results;
    engine.input().onResult([&](const InputQueue::Press&, bool ok) { results.push_back(ok); });
    engine.input().press("selectLevel", 2);
    engine.tick(kStep);
    engine.scenes().find("lock")->setActive(false);
    engine.input().press("selectLevel", 3);
    engine.input().press("selectLevel", 2);
    engine.tick(kStep);
    EXPECT_EQ(results, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(count("level2"), 1);
}

// A "Go" button that notes its object's name when pressed and refuses presses from then on.
Ref<Button> goButton(const Ref<SceneObject>& o) {
    auto b = o->addComponent<Button>();
    Ref<Button> self = b;
    b->bind("Go", [self, name = o->name()] {
        note(name);
        self->interactable = false;
    });
    return b;
}

// Adds a "Go" button to a new root from its start, inside the frame that also delivers a press.
class LateButton : public Component {
public:
    void start() override { goButton(Engine::current().scenes().active().root("late")); }
};

TEST_F(EngineTest, APressTakesTheFirstPressableButtonDepthFirstWithPersistentRootsLast) {
    std::vector<Ref<Button>> all;
    // The persistent root is made first; after the next load it sits after every scene root.
    scene([&](Scene& s) {
        auto keeper = s.root("keeper");
        keeper->setDontDestroyOnLoad();
        all.push_back(goButton(keeper));
    });
    engine.scenes().registerScene("Next", [&](Scene& s) {
        auto a = s.root("a");
        auto off = a->addChild("a1");
        off->setActive(false);
        all.push_back(goButton(off));
        all.push_back(goButton(a->addChild("a2")->addChild("a2x")));  // deep, before its parent's sibling
        auto stuck = goButton(a->addChild("a3"));
        stuck->interactable = false;
        a->addChild("other")->addComponent<Button>()->bind("Stop", [] { note("stop"); });
        auto b = s.root("b");
        all.push_back(goButton(b));
        all.push_back(goButton(b->addChild("b1")));
    });
    engine.scenes().loadImmediately("Next");
    auto pressAll = [&] {
        log.clear();
        for (int i = 0; i < 8; ++i) {
            engine.input().press("Go");
            engine.tick(kStep);
        }
        EXPECT_TRUE(engine.validate().empty());
        return log;
    };
    EXPECT_EQ(pressAll(), (std::vector<std::string>{"a2x", "b", "b1", "keeper"}));

    // Between frames: a button on an object that already has buttons below it, and a subtree switched on.
    for (auto& b : all) b->interactable = true;
    goButton(engine.scenes().find("a"));
    engine.scenes().find("a1")->setActive(true);
    EXPECT_EQ(pressAll(), (std::vector<std::string>{"a", "a1", "a2x", "b", "b1", "keeper"}));

    // Added by a start in the very frame of the press: found although the engine's lists wait for a rebuild.
    engine.scenes().find("b")->addComponent<LateButton>();
    EXPECT_EQ(pressAll(), (std::vector<std::string>{"late"}));
}

// Marks an object drawn after the HUD as a full-screen panel from its start, inside the frame of a press.
class LatePanel : public Component {
public:
    void start() override { Engine::current().scenes().find("cover")->addComponent<FullScreenPanel>(); }
};

TEST_F(EngineTest, AnActiveFullScreenPanelTakesThePressesOfWhatItCoversButNotOfWhatItHolds) {
    scene([](Scene& s) {
        auto hud = s.root("hud");
        hud->addComponent<Button>()->bind("Pause", [] { note("pause"); });
        auto canvas = s.root("canvas");
        auto menu = canvas->addChild("menu");
        menu->addComponent<FullScreenPanel>();
        menu->setActive(false);
        menu->addChild("menuButton")->addComponent<Button>()->bind("Restart", [] { note("restart"); });
        canvas->addChild("dim");  // a dim is no panel
        canvas->addChild("after")->addComponent<Button>()->bind("Later", [] { note("later"); });
        canvas->addChild("cover");
    });
    std::vector<bool> results;
    engine.input().onResult([&](const InputQueue::Press&, bool ok) { results.push_back(ok); });
    auto pressEach = [&](std::initializer_list<const char*> ops) {
        results.clear();
        for (const char* op : ops) engine.input().press(op);
        engine.tick(kStep);
        EXPECT_TRUE(engine.validate().empty());
        return results;
    };
    const auto hudButton = engine.scenes().find("hud")->getComponent<Button>();
    EXPECT_EQ(pressEach({"Pause", "Later"}), (std::vector<bool>{true, true}))
        << "an inactive panel covers nothing";

    engine.scenes().find("menu")->setActive(true);
    EXPECT_TRUE(hudButton->covered());
    EXPECT_FALSE(hudButton->pressable());
    EXPECT_EQ(pressEach({"Pause", "Restart", "Later"}), (std::vector<bool>{false, true, true}))
        << "covered; held by the panel; drawn after it";
    engine.scenes().find("menu")->setActive(false);

    // A panel marked between frames joins the engine's list at once.
    engine.scenes().find("dim")->addComponent<FullScreenPanel>();
    EXPECT_EQ(pressEach({"Pause", "Later"}), (std::vector<bool>{false, true}));
    engine.scenes().find("dim")->setActive(false);
    EXPECT_EQ(pressEach({"Pause"}), (std::vector<bool>{true}));

    // Marked by a start in the frame of the press: the tree is searched while the lists wait.
    engine.scenes().find("hud")->addComponent<LatePanel>();
    EXPECT_EQ(pressEach({"Pause", "Later"}), (std::vector<bool>{false, false}));
    EXPECT_EQ(count("pause"), 2);
}

TEST_F(EngineTest, GetComponentFindsTheFirstOfTheClassByTagOrByCast) {
    scene([](Scene& s) {
        auto o = s.root("o");
        o->addComponent<Probe>();
        o->addComponent<Image>();
        o->addComponent<Probe>();
        o->addComponent<Image>();
    });
    const auto& all = engine.scenes().find("o")->components();
    auto o = engine.scenes().find("o");
    EXPECT_EQ(o->getComponent<Image>().getOrNull(), all[1].get());  // final: by its tag
    EXPECT_EQ(o->getComponent<Probe>().getOrNull(), all[0].get());  // not final: by a cast
    EXPECT_FALSE(o->getComponent<Text>());
    EXPECT_FALSE(o->getComponent<Button>());
    // The same search without a handle.
    EXPECT_EQ(o->componentOrNull<Image>(), all[1].get());
    EXPECT_EQ(o->componentOrNull<Probe>(), all[0].get());
    EXPECT_EQ(o->componentOrNull<Text>(), nullptr);
}

TEST_F(EngineTest, DestroyedObjectsGoAtTheEndOfTheFrame) {
    scene([](Scene& s) {
        s.root("a")->addComponent<Probe>();
        s.root("b")->addChild("c")->addComponent<Probe>();
    });
    Ref<SceneObject> c = engine.scenes().find("c");
    Ref<Probe> cp = c->getComponent<Probe>();
    c->destroy();
    EXPECT_TRUE(c.alive());
    engine.tick(kStep);
    EXPECT_FALSE(c.alive());
    EXPECT_FALSE(cp.alive());
    EXPECT_EQ(engine.scenes().find("b")->childCount(), 0u);
}

}  // namespace

namespace {

// A save that takes no writes (a full disk, say): what the trace and the front-ends must hear of.
class RefusingStore : public engine::SettingsStore {
public:
    [[nodiscard]] int32_t getInt(std::string_view key) const override { return memory_.getInt(key); }
    bool setInt(std::string_view key, int32_t value) override {
        (void)memory_.setInt(key, value);
        return false;
    }
    [[nodiscard]] bool hasKey(std::string_view key) const override { return memory_.hasKey(key); }
    [[nodiscard]] std::vector<std::pair<std::string, int32_t>> all() const override { return memory_.all(); }

private:
    engine::MemoryStore memory_;
};

TEST(EngineStore, AWriteThatDidNotReachTheSaveSaysSoInTheTraceAndIsCounted) {
    engine::Engine e(std::make_unique<RefusingStore>());
    std::vector<nlohmann::json> lines;
    e.trace().listen([&](std::string_view kind, const nlohmann::json& fields) {
        if (kind == "store") lines.push_back(fields);
    });
    e.setInt("coin_collect", 650);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (nlohmann::json{{"key", "coin_collect"}, {"value", 650}, {"ok", false}}));
    EXPECT_EQ(e.getInt("coin_collect"), 650) << "the value holds for this run";
    EXPECT_EQ(e.unsavedWrites(), 1);

    engine::Engine good(std::make_unique<engine::MemoryStore>());
    good.trace().listen([&](std::string_view, const nlohmann::json& fields) { lines.push_back(fields); });
    good.setInt("coin_collect", 650);
    EXPECT_FALSE(lines.back().contains("ok")) << "a saved write's line is as before";
    EXPECT_EQ(good.unsavedWrites(), 0);
}

}  // namespace
