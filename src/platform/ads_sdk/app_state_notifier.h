#pragma once
#include "platform/ads_sdk/ad_types.h"
#include "platform/ads_sdk/event.h"

namespace adsdk {

/// Tells subscribers when the app goes to the background or returns to the foreground; fed by
/// AdNetwork::setAppState and delivered on the network's next pump.
class AppStateNotifier {
public:
    /// The app's new state.
    Event<AppState> stateChanged;
};

}  // namespace adsdk
