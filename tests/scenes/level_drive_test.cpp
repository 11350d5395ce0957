#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "level/level_scene_fixture.h"
#include "platform/vehicle/car_controller.h"
#include "scenes/level_plan.h"

namespace leveltest {
namespace {

// A simple driver: aims a fixed distance ahead on the level's driving line, holds a steady speed.
class Autopilot {
public:
    explicit Autopilot(std::vector<glm::vec3> line) : line_(std::move(line)) {}

    void drive(vehicle::CarController& car) {
        const auto& bus = *car.gameObject();
        const glm::vec3 p = bus.position();
        while (next_ + 1 < line_.size() && line_[next_].z < p.z + kLookAhead) ++next_;
        const glm::vec3 aim = line_[next_] - p;
        const glm::vec3 f = bus.forward();
        float error = std::atan2(aim.x, aim.z) - std::atan2(f.x, f.z);
        error = std::remainder(error, 2.0f * 3.14159265f);
        car.setInput(car.speed() < kSpeed ? 1.0f : 0.0f, std::clamp(error * 4.0f, -1.0f, 1.0f));
    }

private:
    static constexpr float kLookAhead = 8.0f;
    static constexpr float kSpeed = 14.0f;
    std::vector<glm::vec3> line_;
    size_t next_ = 0;
};

struct Drive {
    int level;
    int bus;
};
void PrintTo(const Drive& d, std::ostream* os) {
    *os << "level " << d.level << ", bus " << d.bus;
}

class EveryLevel : public LevelScene, public ::testing::WithParamInterface<Drive> {};

TEST_P(EveryLevel, CanBeDrivenFromItsStartToTheCompleteMenuWithoutAHit) {
    const auto [n, busIndex] = GetParam();
    load(n, busIndex);
    startBus();
    auto car = bus().getComponent<vehicle::CarController>();
    Autopilot pilot(scenes::planLevel(n).drivingLine);
    const double limit = engine.time() + 240.0;
    while (logged("Finsish") == 0 && engine.time() < limit) {
        pilot.drive(*car);
        tick();
    }
    ASSERT_EQ(logged("Finsish"), 1) << "stopped at " << bus().position().z;
    EXPECT_EQ(logged("GameOver"), 0) << "hit an obstacle";
    run(3.2);
    EXPECT_TRUE(active("levelCompleteMenu"));
    EXPECT_EQ(engine.dispatcher().failures(), 0u) << engine.dispatcher().lastFailure();
}

// Levels 1 and 2 offer no steering with the default buttons: a bus driven straight ahead from the start
// reaches the finish line without a hit.
class WithoutSteering : public LevelScene, public ::testing::WithParamInterface<Drive> {};

TEST_P(WithoutSteering, AStraightDriveFromTheStartReachesTheFinishWithoutAHit) {
    const auto [n, busIndex] = GetParam();
    engine.setInt(game::keys::btns, 1);
    load(n, busIndex);
    startBus();
    ASSERT_FALSE(active("LeftBtn"));
    ASSERT_FALSE(active("RightBtn"));
    auto car = bus().getComponent<vehicle::CarController>();
    const double limit = engine.time() + 240.0;
    while (logged("Finsish") == 0 && engine.time() < limit) {
        car->setInput(car->speed() < 14.0f ? 1.0f : 0.0f, 0.0f);
        tick();
    }
    ASSERT_EQ(logged("Finsish"), 1) << "stopped at " << bus().position().x << ", " << bus().position().z;
    EXPECT_EQ(logged("GameOver"), 0) << "hit an obstacle";
}

INSTANTIATE_TEST_SUITE_P(FirstLevels, WithoutSteering,
                         ::testing::Values(Drive{1, 0}, Drive{1, 1}, Drive{1, 2}, Drive{1, 3}, Drive{2, 0},
                                           Drive{2, 1}, Drive{2, 2}, Drive{2, 3}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + "Bus" +
                                    std::to_string(info.param.bus);
                         });

// The level has edges: steered off the road or reversed past its start, the bus stays on it.
struct EdgeCase {
    int level;
    float throttle;
    float steer;
};

class Edges : public LevelScene, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Edges, TheBusCannotLeaveTheRoad) {
    const auto c = GetParam();
    load(c.level, 2);  // the longest bus
    startBus();
    auto car = bus().getComponent<vehicle::CarController>();
    const auto& plan = scenes::planLevel(c.level);
    float widest = 0.0f, lowestZ = 1e9f;
    for (int i = 0; i < 60 * 20 && logged("Finsish") == 0; ++i) {
        car->setInput(c.throttle, c.steer);
        tick();
        const glm::vec3 p = bus().position();
        widest = std::max(widest, std::abs(p.x - scenes::roadCentre(c.level, p.z).x));
        lowestZ = std::min(lowestZ, p.z);
    }
    EXPECT_LE(widest, plan.roadWidth * 0.5f);
    EXPECT_GE(lowestZ, 0.0f);
    // A kerb is no obstacle: on the first levels nothing else stands in reach.
    if (c.level <= 2) {
        EXPECT_EQ(logged("GameOver"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Edges,
                         ::testing::Values(EdgeCase{1, 1.0f, 1.0f}, EdgeCase{2, 1.0f, -1.0f},
                                           EdgeCase{10, 0.6f, 1.0f}, EdgeCase{37, 0.6f, -1.0f},
                                           EdgeCase{5, -1.0f, 0.4f}),
                         [](const auto& info) {
                             const auto& c = info.param;
                             return "Level" + std::to_string(c.level) +
                                    (c.throttle < 0 ? "Reversing" : "Forward") +
                                    (c.steer < 0 ? "Left" : "Right");
                         });

// A bus that stood still inside the kerbs and is then put beyond one (as a teleport or an edited position
// would) is brought back on the next frame: the kerbs skip only a check they already made on the same bits.
TEST_F(LevelScene, ABusStandingStillThenPutPastAKerbIsBroughtBack) {
    load(5, 0);
    startBus();
    run(1.0);
    const glm::vec3 start = bus().position();
    bus().setPosition(start + glm::vec3(30.0f, 0.0f, 0.0f));
    tick();
    EXPECT_LT(std::abs(bus().position().x - scenes::roadCentre(5, bus().position().z).x),
              scenes::planLevel(5).roadWidth * 0.5f);
}

// Every level with its own bus of the garage rotation, and with the longest bus, the hardest to steer
// through.
std::vector<Drive> drives() {
    std::vector<Drive> out;
    for (int n = 1; n <= scenes::kLevelCount; ++n) {
        out.push_back({n, (n - 1) % 4});
        if ((n - 1) % 4 != 2) out.push_back({n, 2});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(drives()), [](const auto& info) {
    return "Level" + std::to_string(info.param.level) + "Bus" + std::to_string(info.param.bus);
});

}  // namespace
}  // namespace leveltest
