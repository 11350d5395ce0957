/*
 * Keeps one process-wide pointer without owning it, so the installer must keep the service alive.
 */
#include "platform/analytics_sdk/analytics.h"

namespace analytics {
namespace {

AnalyticsService* installed = nullptr;

}  // namespace

void Analytics::install(AnalyticsService* service) {
    installed = service;
}

AnalyticsService* Analytics::service() {
    return installed;
}

}  // namespace analytics
