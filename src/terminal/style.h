#pragma once
#include <cstdint>

namespace terminal {

/// What a cell shows as, independent of the terminal: the screen maps each to its colours.
enum class Style : uint8_t {
    Normal,
    Dim,
    Title,
    Frame,
    Label,
    Button,
    ButtonOff,  ///< a button that would refuse a press now
    Key,
    Warning,
    Good,
    Bar,
    Grass,
    Road,
    RoadMark,
    Obstacle,
    Finish,
    Trigger,
    Walker,
    Scenery,
    Bus,
    Headlight,
    Rain,
    NightGrass,
    NightRoad,
    Banner,
    Ad,
    Toast,
    Count  ///< the number of styles
};

}  // namespace terminal
