#pragma once
// How the ad and analytics components reach the SDKs of the current run. A run without an installed
// network or service is a missing reference like any other: the step that needs it fails.
#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/analytics_sdk/analytics.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/engine/missing_reference.h"

namespace game::sdk {

/// The installed ad network; throws engine::MissingReference when none is.
[[nodiscard]] inline adsdk::AdNetwork& adNetwork() {
    adsdk::AdNetwork* net = adsdk::MobileAds::network();
    if (net == nullptr) throw engine::MissingReference("no ad network installed");
    return *net;
}

/// The installed analytics service; throws engine::MissingReference when none is.
[[nodiscard]] inline analytics::AnalyticsService& analyticsService() {
    analytics::AnalyticsService* svc = analytics::Analytics::service();
    if (svc == nullptr) throw engine::MissingReference("no analytics service installed");
    return *svc;
}

}  // namespace game::sdk
