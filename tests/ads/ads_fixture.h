#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/ad_controller.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/analytics_sdk/analytics.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/memory_store.h"

// An engine with the ad network and the analytics service plugged in as the app does, and one journal of
// what happened, in order: ad calls and events, log lines, analytics events, time-scale changes, scenes.
// The "Ads" scene holds just an active ads-manager object, so the controller starts at once.
class AdsTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr const char* kBannerUnit = "unit-banner";
    static constexpr const char* kLargeUnit = "unit-large";

    AdsTest() {
        adsdk::MobileAds::install(&net);
        analytics::Analytics::install(&service);
        net.setDispatcher([this](std::string_view what, const std::function<void()>& delivery) {
            engine.dispatcher().run("AdNetwork", what, delivery);
        });
        engine.addServicePump([this] { net.pump(engine.realtimeSinceStartup()); });
        engine.addServicePump(
            [this] { engine.dispatcher().run("AnalyticsService", "pump", [this] { service.pump(); }); });
        engine.trace().listen([this](std::string_view kind, const nlohmann::json& f) { record(kind, f); });
        engine.scenes().registerScene("Ads", [this](engine::Scene& s) { buildAds(s); });
    }
    ~AdsTest() override {
        adsdk::MobileAds::install(nullptr);
        analytics::Analytics::install(nullptr);
    }

    /// An active ads-manager object with a controller on the fixture's ids, and its app-open background.
    void buildAds(engine::Scene& s) {
        auto object = s.root("adsManager");
        auto ads = object->addComponent<game::Ad_Controller>();
        ads->interstitial_lD = "unit-interstitial";
        ads->bannerID = kBannerUnit;
        ads->LargeBannerID = kLargeUnit;
        ads->RewardedAdID = "unit-rewarded";
        ads->appOpnId = "unit-appopen";
        ads->enableTestMode = testMode;
        auto background = object->addChild("AppOpenbackGround");
        background->addComponent<engine::Image>();
        background->setActive(false);
        ads->AppOpenbackGround = background;
    }

    /// Frames at 60 fps for that long (real time; game time follows the time scale).
    void run(double seconds) {
        for (long i = 0; i < std::lround(seconds / kFrame); ++i) engine.tick(kFrame);
    }
    /// Loads the "Ads" scene and runs past the start-up wait and the first loads.
    void startController() {
        engine.scenes().loadImmediately("Ads");
        run(1.5 + 0.3);
    }
    [[nodiscard]] game::Ad_Controller& ads() const { return *game::Ad_Controller::Instance; }

    /// How many journal entries equal `entry`, from `from` on.
    [[nodiscard]] int count(const std::string& entry, size_t from = 0) const {
        return static_cast<int>(std::count(journal.begin() + static_cast<long>(from), journal.end(), entry));
    }
    /// Journal entries from `from` on that begin with `prefix`.
    [[nodiscard]] std::vector<std::string> matching(const std::string& prefix, size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].rfind(prefix, 0) == 0) out.push_back(journal[i]);
        return out;
    }
    /// Where the journal stands now, to look only at what follows.
    [[nodiscard]] size_t mark() const { return journal.size(); }
    /// Position of the first entry equal to `entry` (journal size when absent).
    [[nodiscard]] size_t indexOf(const std::string& entry) const {
        return static_cast<size_t>(std::find(journal.begin(), journal.end(), entry) - journal.begin());
    }
    void note(std::string entry) {
        std::lock_guard lock(journalMutex);
        journal.push_back(std::move(entry));
    }

    engine::Engine engine{std::make_unique<engine::MemoryStore>()};
    adsdk::AdNetwork net{engine.trace(), [this] { return engine.realtimeSinceStartup(); }};
    analytics::AnalyticsService service{engine.trace()};
    bool testMode = false;
    // Entries: "call initialize", "call show banner topRight unit", "event loaded interstitial unit", "log
    // text", "error text", "analytics name {params}", "timescale 1.0", "store key value", "scene name".
    std::vector<std::string> journal;

private:
    void record(std::string_view kind, const nlohmann::json& f) {
        if (kind == "ad" && f.value("call", "") == "initialize") {
            note("call initialize");
        } else if (kind == "ad") {
            const bool call = f.contains("call");
            std::string entry = std::string(call ? "call " : "event ") +
                                f[call ? "call" : "event"].get<std::string>() + " " +
                                f["format"].get<std::string>();
            if (f.contains("position")) entry += " " + f["position"].get<std::string>();
            note(entry + " " + f["unit"].get<std::string>());
        } else if (kind == "analytics") {
            note("analytics " + f["event"].get<std::string>() + " " + f["params"].dump());
        } else if (kind == "timescale") {
            note("timescale " + nlohmann::json(f["value"]).dump());
        } else if (kind == "store") {
            note("store " + f["key"].get<std::string>() + " " + f["value"].dump());
        } else if (kind == "scene") {
            note("scene " + f["name"].get<std::string>());
        }
    }

    std::mutex journalMutex;  // the analytics readiness line is written from the service's own thread
    engine::ScopedLogSink sink{[this](engine::LogLevel level, std::string_view text) {
        note((level == engine::LogLevel::Info ? "log " : "error ") + std::string(text));
    }};
};
