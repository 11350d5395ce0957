/*
 * Loads a scene holding one object with a body and a controller, feeds the controller a steady
 * input, and checks speed, position and yaw after simulated time. Each test owns a fresh engine,
 * and time passes only through run(). Input is set once and has to hold over every tick that
 * follows.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/rigidbody.h"
#include "platform/vehicle/car_controller.h"

using namespace engine;

namespace {

struct Bus {
    Engine engine{std::make_unique<MemoryStore>()};
    Ref<SceneObject> bus;
    Ref<vehicle::CarController> car;
    Bus() {
        engine.scenes().registerScene("road", [](Scene& s) {
            auto b = s.root("bus");
            b->addComponent<Rigidbody>();
            b->addComponent<vehicle::CarController>();
        });
        engine.scenes().loadImmediately("road");
        bus = engine.scenes().find("bus");
        car = bus->getComponent<vehicle::CarController>();
    }
    void run(double seconds) {
        // The product is cut to whole ticks, so run(0.1) makes 6 and run(10) makes 600.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine.tick(1.0 / 60);
    }
};

TEST(CarController, DrivesForwardUpToTopSpeedOnlyWhileTheBodyIsFree) {
    Bus b;
    b.car->setInput(1.0f, 0.0f);
    b.run(10);
    EXPECT_FLOAT_EQ(b.car->speed(), b.car->topSpeed);
    EXPECT_GT(b.bus->position().z, 50.0f);
    EXPECT_NEAR(b.bus->position().x, 0.0f, 1e-3);

    b.bus->getComponent<Rigidbody>()->isKinematic = true;
    // These 6 ticks let the changed flag take effect before the position is sampled; the next
    // second must leave it exactly equal.
    b.run(0.1);
    auto frozenAt = b.bus->position();
    b.run(1);
    EXPECT_EQ(b.bus->position(), frozenAt);
    EXPECT_FLOAT_EQ(b.car->speed(), 0.0f);
}

TEST(CarController, BrakesThenReversesAndSteersWithSpeed) {
    Bus b;
    b.car->setInput(0.0f, 1.0f);
    b.run(1);
    EXPECT_EQ(b.bus->eulerAngles().y, 0.0f);  // no turning on the spot
    b.car->setInput(-1.0f, 0.0f);
    b.run(3);
    EXPECT_LT(b.car->speed(), 0.0f);
    EXPECT_GE(b.car->speed(), -b.car->topSpeed / 3.0f);
    EXPECT_LT(b.bus->position().z, 0.0f);
    b.car->setInput(1.0f, 1.0f);
    b.run(3);
    float yaw = b.bus->eulerAngles().y;
    EXPECT_GT(yaw, 1.0f);
    EXPECT_LT(yaw, 180.0f);  // right is positive yaw
}

}  // namespace
