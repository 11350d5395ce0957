/*
 * Turns the ad enums into fixed text. The returned views point at string literals, so they stay
 * valid for the whole run without copying.
 */
#include "platform/ads_sdk/ad_types.h"

namespace adsdk {

std::string_view traceName(Format format) {
    // With no default case, a compiler that checks switches can warn when a new format has no name
    // here.
    switch (format) {
        case Format::Banner:
            return "banner";
        case Format::Interstitial:
            return "interstitial";
        case Format::Rewarded:
            return "rewarded";
        case Format::AppOpen:
            return "appOpen";
    }
    // Reached only by a value outside the enumerators, such as 9 cast to Format.
    return "unknown";
}

std::string_view traceName(AdSize size) {
    switch (size) {
        case AdSize::Banner320x50:
            return "320x50";
        case AdSize::MediumRectangle300x250:
            return "300x250";
    }
    return "unknown";
}

std::string_view traceName(AdPosition position) {
    switch (position) {
        case AdPosition::TopLeft:
            return "topLeft";
        case AdPosition::TopRight:
            return "topRight";
        case AdPosition::BottomLeft:
            return "bottomLeft";
        case AdPosition::BottomRight:
            return "bottomRight";
    }
    return "unknown";
}

std::string_view appStateName(AppState state) {
    switch (state) {
        case AppState::Foreground:
            return "Foreground";
        case AppState::Background:
            return "Background";
    }
    return "unknown";
}

}  // namespace adsdk
