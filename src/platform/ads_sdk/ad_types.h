#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The network's vocabulary: the plain values that pass between the game and the ad objects.
namespace adsdk {

/// The four ad formats.
enum class Format { Banner, Interstitial, Rewarded, AppOpen };
/// Banner sizes: the standard banner and the medium rectangle.
enum class AdSize { Banner320x50, MediumRectangle300x250 };
/// The screen corner a banner view sits in.
enum class AdPosition { TopLeft, TopRight, BottomLeft, BottomRight };
/// The screen orientation an app-open ad is loaded for.
enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };
/// Whether the app is in front of the person or behind another app.
enum class AppState { Foreground, Background };

/// The trace spelling: "banner", "interstitial", "rewarded", "appOpen".
[[nodiscard]] std::string_view traceName(Format format);
/// The trace spelling: "320x50", "300x250".
[[nodiscard]] std::string_view traceName(AdSize size);
/// The trace spelling: "topLeft", "topRight", "bottomLeft", "bottomRight".
[[nodiscard]] std::string_view traceName(AdPosition position);
/// "Foreground" or "Background".
[[nodiscard]] std::string_view appStateName(AppState state);

/// A request for one ad load; it carries no targeting, keywords or extras.
struct AdRequest {};

/// Why a load or a presentation failed.
struct AdError {
    std::string message;  ///< readable reason, e.g. "No fill"
};

/// The revenue reported for one impression.
struct AdValue {
    std::string currencyCode;  ///< ISO 4217 code
    std::int64_t valueMicros;  ///< amount in millionths of the currency unit
};

/// The reward the person earned by watching a rewarded ad.
struct Reward {
    std::string type;  ///< what is granted
    int amount;        ///< how much of it
};

/// What initialisation reports to its completion.
struct InitializationStatus {
    bool ready;               ///< the network can serve ads
    std::string description;  ///< readable summary
};

}  // namespace adsdk
