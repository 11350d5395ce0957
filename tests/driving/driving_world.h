#pragma once
// A small engine with an in-memory store for the driving components' tests: build a scene from a
// lambda, tick frames by hand, and see the store writes in order.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "platform/vehicle/mobile_control_type.h"

namespace drivingtest {

struct World {
    engine::Engine engine{std::make_unique<engine::MemoryStore>()};
    std::vector<std::pair<std::string, int>> writes;

    World() {
        // The control type is global to the vehicle package: every test starts from its default.
        vehicle::setMobileControlType(vehicle::MobileControlType::TouchButtons);
        engine.trace().listen([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "store") writes.emplace_back(f["key"].get<std::string>(), f["value"].get<int>());
        });
    }

    void load(std::function<void(engine::Scene&)> build) {
        engine.scenes().registerScene("T", std::move(build));
        engine.scenes().loadImmediately("T");
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int k = 0; k < n; ++k) engine.tick(dt);
    }
    [[nodiscard]] engine::Ref<engine::SceneObject> find(const std::string& name) {
        return engine.scenes().find(name);
    }
    [[nodiscard]] uint64_t failures() { return engine.dispatcher().failures(); }
};

}  // namespace drivingtest
