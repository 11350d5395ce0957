#pragma once
// The layout of the frame the page reads from the module's memory, described once: the C++ side writes by
// it, and the page reads the same table (`layoutJson`, handed over once at start) instead of a copy of
// its own. A frame is 4-byte slots: the head's fields (each `count` slots of int32 or float32), then one
// record per world object.
#include <array>
#include <cstdint>
#include <string_view>

namespace web::layout {

enum class Type : std::uint8_t { I32, F32 };

/// One field of the head: its name, type, first slot and number of slots.
struct Field {
    std::string_view name;
    Type type;
    std::uint16_t slot;
    std::uint16_t count;
};

// X(name, type, count), in slot order.
#define BUSGAME_FRAME_HEAD(X)                                                                          \
    X(frame, I32, 1)                                                                                   \
    X(sceneLoad, I32, 1) /* moves on with each scene load: the world starts afresh */                  \
    X(uiVersion, I32, 1) /* moves on when the UI text (`ui`) changed */                                \
    X(level, I32, 1)     /* -1: no level in play */                                                    \
    X(hits, I32, 1)                                                                                    \
    X(coins, I32, 1)                                                                                   \
    X(progress, I32, 1)    /* levels played, as saved */                                               \
    X(sound, I32, 1)       /* the saved sound setting */                                               \
    X(controlType, I32, 1) /* index into controlTypes */                                               \
    X(night, I32, 1)                                                                                   \
    X(rain, I32, 1)                                                                                    \
    X(cutScene, I32, 1)   /* a cut-scene plays */                                                      \
    X(cameraMode, I32, 1) /* index into cameraModes */                                                 \
    X(orbit, I32, 1)                                                                                   \
    X(outcome, I32, 1) /* index into outcomes */                                                       \
    X(earned, I32, 1)                                                                                  \
    X(balance, I32, 1)                                                                                 \
    X(loading, I32, 1)    /* a loading screen shows */                                                 \
    X(adOnScreen, I32, 1) /* index into adFormats, -1 none */                                          \
    X(banners, I32, 1)    /* how many of the banner records are used */                                \
    X(banner, I32, 12)    /* up to four banners: id, size (bannerSizes), position (bannerPositions) */ \
    X(worldCount, I32, 1)                                                                              \
    X(time, F32, 1) /* real seconds since launch */                                                    \
    X(timeScale, F32, 1)                                                                               \
    X(volume, F32, 1)                                                                                  \
    X(load, F32, 1) /* the loading screen's progress, 0..1 */                                          \
    X(ambient, F32, 4)                                                                                 \
    X(cameraPosition, F32, 3)                                                                          \
    X(cameraRotation, F32, 4)                                                                          \
    X(cameraFov, F32, 1)                                                                               \
    X(busPosition, F32, 3)                                                                             \
    X(busRotation, F32, 4)                                                                             \
    X(car, F32, 7) /* speed, throttle, steer, idle volume, max volume, engine volume, top speed */

namespace detail {
enum Slot : std::uint16_t {
#define BUSGAME_SLOT(name, type, count) name, name##End = name + (count)-1,
    BUSGAME_FRAME_HEAD(BUSGAME_SLOT)
#undef BUSGAME_SLOT
        headEnd
};
}  // namespace detail

/// The head's fields.
inline constexpr Field kHead[] = {
#define BUSGAME_FIELD(name, type, count) {#name, Type::type, detail::name, count},
    BUSGAME_FRAME_HEAD(BUSGAME_FIELD)
#undef BUSGAME_FIELD
};

/// The slot a head field starts at.
namespace slot {
#define BUSGAME_SLOT_OF(name, type, count) inline constexpr std::uint16_t name = detail::name;
BUSGAME_FRAME_HEAD(BUSGAME_SLOT_OF)
#undef BUSGAME_SLOT_OF
}  // namespace slot

/// Slots of the head; the world's records follow it.
inline constexpr std::uint16_t kHeadSlots = detail::headEnd;
/// Banners the head has room for.
inline constexpr int kMaxBanners = 4;

/// One world object's record: where each part sits in it.
namespace object {
inline constexpr std::uint16_t id = 0;        ///< int32, stable while the scene stays loaded
inline constexpr std::uint16_t draw = 1;      ///< int32, index into draws
inline constexpr std::uint16_t model = 2;     ///< int32, -1 none
inline constexpr std::uint16_t position = 3;  ///< 3 × float32
inline constexpr std::uint16_t rotation = 6;  ///< 4 × float32 (x, y, z, w)
inline constexpr std::uint16_t size = 10;     ///< 3 × float32
inline constexpr std::uint16_t stride = 13;
}  // namespace object

/// The names the page gives the coded values, in code order.
inline constexpr std::array<std::string_view, 18> kDraws = {
    "none",  "road",      "kerb",      "obstacle", "finish",   "walker",    "car",  "windmill", "blades",
    "walls", "headlight", "taillight", "bus",      "interior", "garageBus", "cube", "prop",     "thing"};
inline constexpr std::array<std::string_view, 7> kCameraModes = {"none", "garage",    "chase", "close",
                                                                 "wide", "dashboard", "cut"};
inline constexpr std::array<std::string_view, 3> kControlTypes = {"touchButtons", "gyro", "steeringWheel"};
inline constexpr std::array<std::string_view, 3> kOutcomes = {"none", "complete", "fail"};
inline constexpr std::array<std::string_view, 3> kAdFormats = {"interstitial", "rewarded", "appOpen"};
inline constexpr std::array<std::string_view, 2> kBannerSizes = {"320x50", "300x250"};
inline constexpr std::array<std::string_view, 4> kBannerPositions = {"topLeft", "topRight", "bottomLeft",
                                                                     "bottomRight"};

}  // namespace web::layout
