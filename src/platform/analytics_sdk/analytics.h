#pragma once
namespace analytics {

class AnalyticsService;

/// Where the game finds the analytics service of the current app run, as it would reach a phone SDK's
/// static entry point. The app installs its service at start and removes it at the end. Main thread only.
class Analytics {
public:
    /// Makes `service` the one the game reaches (nullptr removes it).
    static void install(AnalyticsService* service);
    /// The installed service, or nullptr when none is.
    [[nodiscard]] static AnalyticsService* service();
};

}  // namespace analytics
