#include "scenes/level_plan.h"

#include <map>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace scenes {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kRoadWidth = 14.0f;
constexpr float kSegmentLength = 20.0f;
constexpr float kStartZ = 8.0f;
constexpr float kFirstObstacleZ = 55.0f;
// Distance from the finish line back to the last obstacle, so the bus arrives straight.
constexpr float kClearBeforeFinish = 45.0f;
constexpr float kFinishBeforeEnd = 10.0f;
constexpr float kObstacleLength = 3.0f;
constexpr float kObstacleHeight = 1.6f;
// Obstacles start this far beyond the road's edge.
constexpr float kBeyondEdge = 1.0f;
// The driving line holds its offset from this far before an obstacle to this far after it: even the
// 18 m bus is then straight and beside the gap for its whole length.
constexpr float kHoldBefore = 16.0f;
constexpr float kHoldAfter = 12.0f;
constexpr float kLineStep = 2.5f;

// A fixed integer hash (no library generator: its distributions differ between standard libraries).
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A number in [0, 1) fixed by the level, the item and what it is for.
float unit(int n, int item, int purpose) {
    uint32_t h = mix(static_cast<uint32_t>(n) * 0x9E3779B9U ^
                     mix(static_cast<uint32_t>(item) * 0x85EBCA6BU + static_cast<uint32_t>(purpose)));
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// 0 on level 1, 1 on level 50: how far the level is through the game.
float hardness(int n) {
    return static_cast<float>(std::clamp(n, 1, kLevelCount) - 1) / (kLevelCount - 1);
}

// Levels 1 and 2 are driven without steering (the default buttons and the wheel have none there), so
// their road runs straight and nothing stands in it.
bool withoutSteering(int n) {
    return n == 1 || n == 2;
}

// The road sways at most 2.5 m off the line x = 0, so its edges stay inside the 10 m kept for it.
float amplitude(int n) {
    return withoutSteering(n) ? 0.0f : 1.0f + 1.5f * hardness(n);
}
float wavenumber(int n) {
    return 2.0f * kPi / (320.0f - 2.0f * static_cast<float>(n));
}
float phase(int n) {
    return 0.9f * static_cast<float>(n);
}

glm::vec3 right(float yawDegrees) {
    float r = glm::radians(yawDegrees);
    return {std::cos(r), 0.0f, -std::sin(r)};
}

// A point of the road's cross-section at z: `u` metres to the right of the centre, `y` up.
glm::vec3 onRoad(int n, float z, float u, float y) {
    return roadCentre(n, z) + right(roadYaw(n, z)) * u + glm::vec3(0.0f, y, 0.0f);
}

LevelPlan::Box across(int n, float z, float depth, float height, float extra) {
    return {onRoad(n, z, 0.0f, height * 0.5f), roadYaw(n, z), {kRoadWidth + extra, height, depth}};
}

void layRoad(LevelPlan& plan) {
    const int n = plan.number;
    for (float z = 0.0f; z < plan.roadLength - 0.01f; z += kSegmentLength) {
        float z1 = std::min(z + kSegmentLength, plan.roadLength);
        glm::vec3 a = roadCentre(n, z), b = roadCentre(n, z1);
        glm::vec3 d = b - a;
        plan.road.push_back({(a + b) * 0.5f + glm::vec3(0.0f, -0.1f, 0.0f),
                             glm::degrees(std::atan2(d.x, d.z)),
                             {kRoadWidth, 0.2f, glm::length(d) + 0.4f}});
    }
}

// Every obstacle reaches from beyond one edge of the road across its centre line, so a bus kept in the
// middle hits it: the driver must take the gap on the other side. On the levels without steering they
// stand beside the road instead. The gap narrows and the obstacles stand
// closer together as the game goes on; changing sides needs more room than staying on the same side.
void placeObstacles(LevelPlan& plan) {
    const int n = plan.number;
    const float h = hardness(n);
    const float half = kRoadWidth * 0.5f;
    const float gapSame = 45.0f - 15.0f * h;
    const float gapSwitch = 100.0f - 25.0f * h;
    auto sideOf = [n](int i) { return unit(n, i, 1) < 0.5f ? -1 : 1; };
    float z = kFirstObstacleZ;
    for (int i = 0; z < plan.roadLength - kClearBeforeFinish; ++i) {
        const int side = sideOf(i);
        const float pastCentre = 1.6f + 0.9f * h + 0.3f * unit(n, i, 2);
        const float width = kBeyondEdge + half + pastCentre;
        const float u = static_cast<float>(side) * (half + kBeyondEdge - width * 0.5f);
        auto add = [&](float across, float boxWidth, int onSide, float intrusion) {
            LevelPlan::Obstacle o;
            o.box = {onRoad(n, z, across, kObstacleHeight * 0.5f),
                     roadYaw(n, z),
                     {boxWidth, kObstacleHeight, kObstacleLength}};
            o.z = z;
            o.side = onSide;
            o.intrusion = intrusion;
            plan.obstacles.push_back(o);
        };
        if (withoutSteering(n)) {
            add(static_cast<float>(side) * (half + 1.8f), 2.0f, side, 0.0f);
        } else {
            add(u, width, side, half + pastCentre);
        }
        // From level 6 on, every third obstacle has a partner beside the road on the other side: a gate.
        if (n >= 6 && i % 3 == 1) add(static_cast<float>(-side) * (half + 1.8f), 2.0f, -side, 0.0f);
        z += (sideOf(i + 1) == side ? gapSame : gapSwitch) + 10.0f * unit(n, i, 3);
    }
}

// Where the bus must be across the road at z: in the middle of the gap of each obstacle while it passes
// it, easing from one gap to the next in between.
std::vector<std::pair<float, float>> laneKeys(const LevelPlan& plan) {
    const float half = plan.roadWidth * 0.5f;
    std::vector<std::pair<float, float>> keys{{0.0f, 0.0f}};
    for (const auto& o : plan.obstacles) {
        if (o.intrusion <= 0.0f) continue;
        const float gapMiddle = (plan.roadWidth - o.intrusion) * 0.5f - half;  // on the obstacle's side of 0
        const float target = static_cast<float>(o.side) * gapMiddle;
        keys.emplace_back(o.z - kHoldBefore, target);
        keys.emplace_back(o.z + kHoldAfter, target);
    }
    const float back = keys.back().first + 30.0f;
    if (back < plan.roadLength - kFinishBeforeEnd) keys.emplace_back(back, 0.0f);
    keys.emplace_back(plan.roadLength + 100.0f, keys.back().second);
    return keys;
}

float laneOffset(const std::vector<std::pair<float, float>>& keys, float z) {
    if (z <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        auto [z1, u1] = keys[i];
        if (z <= z1) {
            auto [z0, u0] = keys[i - 1];
            float t = z1 > z0 ? (z - z0) / (z1 - z0) : 1.0f;
            return u0 + (u1 - u0) * t;
        }
    }
    return keys.back().second;
}

// The middle of the longest stretch free of obstacles nearest to `wanted` (a fraction of the road).
float freeStretch(const LevelPlan& plan, float wanted) {
    std::vector<float> stops{kStartZ + 20.0f};
    for (const auto& o : plan.obstacles) stops.push_back(o.z);
    stops.push_back(plan.roadLength - kFinishBeforeEnd);
    const float aim = wanted * plan.roadLength;
    float best = stops.front();
    float bestScore = 1e9f;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i] - stops[i - 1] < 24.0f) continue;
        float mid = (stops[i] + stops[i - 1]) * 0.5f;
        float score = std::abs(mid - aim);
        if (score < bestScore) {
            bestScore = score;
            best = mid;
        }
    }
    return best;
}
}  // namespace

RoadCurve roadCurve(int n) {
    return {amplitude(n), wavenumber(n), phase(n)};
}

glm::vec3 roadCentre(int n, float z) {
    const float a = amplitude(n), k = wavenumber(n), p = phase(n);
    return {a * std::sin(k * z + p), 0.0f, z};
}

float roadYaw(int n, float z) {
    const float a = amplitude(n), k = wavenumber(n), p = phase(n);
    return glm::degrees(std::atan(a * k * std::cos(k * z + p)));
}

namespace {
LevelPlan makePlan(int n) {
    LevelPlan plan;
    plan.number = n;
    plan.roadLength = 200.0f + 20.0f * static_cast<float>(n);
    plan.roadWidth = kRoadWidth;
    layRoad(plan);
    plan.startPosition = roadCentre(n, kStartZ);
    plan.startYaw = roadYaw(n, kStartZ);
    placeObstacles(plan);
    plan.finishLine = across(n, plan.roadLength - kFinishBeforeEnd, 2.0f, 4.0f, 4.0f);
    if (n % 4 == 0) plan.cutScene = across(n, freeStretch(plan, 0.6f), 1.5f, 3.0f, 2.0f);
    if (n % 3 == 0) {
        float z = freeStretch(plan, 0.3f);
        // Levels with both triggers keep them apart when they share the one free stretch.
        if (plan.cutScene && std::abs(plan.cutScene->centre.z - z) < 6.0f) z -= 8.0f;
        plan.animate = across(n, z, 1.5f, 3.0f, 2.0f);
    }
    const auto keys = laneKeys(plan);
    for (float z = 0.0f; z <= plan.roadLength + 20.0f; z += kLineStep)
        plan.drivingLine.push_back(onRoad(n, z, laneOffset(keys, z), 0.0f));
    return plan;
}
}  // namespace

const LevelPlan& planLevel(int n) {
    // A plan is a pure function of its number and every level scene asks for all fifty start points, so
    // each is worked out once. Only the main thread builds scenes.
    static std::map<int, LevelPlan> plans;
    auto it = plans.find(n);
    if (it == plans.end()) it = plans.emplace(n, makePlan(n)).first;
    return it->second;
}

}  // namespace scenes
