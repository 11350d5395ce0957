#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ads_sdk/ad_network.h"
#include "platform/engine/trace.h"

// A network on a hand-driven real-time clock, with its `ad` trace lines collected.
class NetworkTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    NetworkTest() {
        trace.listen([this](std::string_view kind, const nlohmann::json& fields) {
            if (kind == "ad") lines.push_back(fields);
        });
    }

    /// One frame: real time moves on, then the engine's SDK step pumps.
    void frame(double seconds = kFrame) {
        now += seconds;
        net.pump(now);
    }
    /// Frames at 60 fps until `seconds` have passed.
    void runFor(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) frame();
    }
    /// A lifetime token standing for a subscribing component.
    adsdk::Guard guard() const { return owner; }

    /// "format event" for each delivered event, in trace order.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.contains("event"))
                out.push_back(l["format"].get<std::string>() + " " + l["event"].get<std::string>());
        return out;
    }

    engine::Trace trace;
    std::vector<nlohmann::json> lines;
    double now = 0.0;
    adsdk::AdNetwork net{trace, [this] { return now; }};
    std::shared_ptr<int> owner = std::make_shared<int>(0);
};
