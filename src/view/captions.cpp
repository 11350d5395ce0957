/*
 * Names operations, panels and keys for display and gives some operations a fixed key, all from
 * constant tables. captionOf and panelName share one linear lookup, while fixedKey scans a table
 * of its own. The results view static storage, so unlike a frame's views into the scene they stay
 * valid after the next tick. An unknown name gives an empty view or keys::kNone, and the caller
 * picks the fallback.
 */
#include "view/captions.h"

#include <array>

#include "view/frame.h"

namespace view {
namespace {

struct Name {
    std::string_view key;
    std::string_view value;
};

// Most buttons of the scenes carry no label of their own: they are named after their operation.
constexpr Name kCaptions[] = {
    {"play", "Play"},
    {"openSetting", "Settings"},
    {"closeSetting", "Close"},
    {"rateUs", "Rate us"},
    {"moreGames", "More games"},
    {"privacy", "Privacy policy"},
    {"quit", "Quit"},
    {"quitGame", "Yes, quit"},
    {"closeQuit", "No"},
    {"soundOn", "Sound on"},
    {"soundOff", "Mute"},
    {"GetCoins", "Collect 150 coins"},
    {"CloseRewardPanel", "No thanks"},
    {"previousTrain", "Previous bus"},
    {"nextTrain", "Next bus"},
    {"closeTrainPanel", "Back"},
    {"purchaseTrain", "Buy"},
    {"SelectFirst", "Choose"},
    {"selectTrain", "Drive this bus"},
    {"OpenGraphicsPanel", "Apply"},
    {"CloseGraphicsPanel", "Back"},
    {"openModespanel", "Next"},
    {"closeModePanel", "Back"},
    {"openModeWeatherPanel", "Next"},
    {"closeModeWeatherPanel", "Back"},
    {"openLevelPanel", "Next"},
    {"closeLevelPanel", "Back"},
    {"loadSelectedLevel", "Start"},
    {"StartEngine", "Start engine"},
    {"StartBus", "Fasten seat belt"},
    {"OnPauseClick", "Pause"},
    {"OnResumeClick", "Resume"},
    {"OnRestartClick", "Restart"},
    {"OnNextClick", "Next level"},
    {"OnHomeClick", "Home"},
    {"reverseAudioDown", "Brake"},
    {"reverseSoundOff", "Beeper off"},
    {"ChangeCamera", "Camera"},
    {"openDashboard", "Dashboard"},
    {"closeDashboard", "Outside view"},
    {"openControlSettings", "Controls"},
    {"selectBtns", "Buttons"},
    {"selectTilt", "Tilt"},
    {"selectSteering", "Steering wheel"},
    {"lefthandControl", "Left hand"},
    {"OffBtn", "Right hand"},
    {"Back", "Back"},
};

// A row here does more than give a title: the frame builder's isPanel takes an object with a
// listed name for a panel, wherever it sits. Matching is case-sensitive, so "settingPanel" and
// "settingpanel" are two rows with different titles.
constexpr Name kPanelNames[] = {
    {"MainPanel", "Main menu"},
    {"MainMenu", "Main menu"},
    {"settingPanel", "Settings"},
    {"quitPanel", "Quit"},
    {"TrainPanel", "Garage"},
    {"GraphicsSelectionPanel", "Graphics"},
    {"ModePanel", "Mode"},
    {"ModeWeatherPanel", "Weather"},
    {"LevelPanel", "Levels"},
    {"loadPanel", "Loading"},
    {"RewardPanel", "Reward"},
    {"RewardPanel1", "Reward"},
    {"TopBar", "Coins"},
    {"HUD", "HUD"},
    {"levelCompleteMenu", "Level complete"},
    {"goodJobMenu", "Good job!"},
    {"levelFailMenu", "Level failed"},
    {"pauseMenu", "Paused"},
    {"loadingPanel", "Loading"},
    {"fadepanel", "Fade"},
    {"fadeImage", "Fade"},
    {"SelectControls", "Choose your controls"},
    {"settingpanel", "Control settings"},
};

struct Fixed {
    std::string_view op;
    // Printable ASCII or a code from view::keys. The frame builder indexes its table of used keys
    // with it, so a new code must fit inside that table.
    int key;
};

// Enter moves forward and Esc back through the screens; letters are mnemonic. Operations that share a key
// never show together; when they do, the first in scene order keeps it and the other gets a free key.
constexpr Fixed kFixed[] = {
    // menu: forward and back
    {"GetCoins", keys::kEnter},
    {"play", keys::kEnter},
    {"SelectFirst", keys::kEnter},
    {"selectTrain", keys::kEnter},
    {"openModespanel", keys::kEnter},
    {"openModeWeatherPanel", keys::kEnter},
    {"openLevelPanel", keys::kEnter},
    {"loadSelectedLevel", keys::kEnter},
    {"CloseRewardPanel", keys::kEscape},
    {"closeSetting", keys::kEscape},
    {"closeQuit", keys::kEscape},
    {"closeTrainPanel", keys::kEscape},
    {"CloseGraphicsPanel", keys::kEscape},
    {"closeModePanel", keys::kEscape},
    {"closeModeWeatherPanel", keys::kEscape},
    {"closeLevelPanel", keys::kEscape},
    // menu: the rest
    {"previousTrain", '<'},
    {"nextTrain", '>'},
    {"purchaseTrain", 'b'},
    {"openSetting", 's'},
    {"quit", 'q'},
    {"quitGame", 'y'},
    {"soundOn", 'm'},
    {"soundOff", 'm'},
    {"rateUs", 'r'},
    {"privacy", 'v'},
    {"moreGames", 'g'},
    // level
    {"StartEngine", 'e'},
    {"StartBus", 'b'},
    {"OnPauseClick", 'p'},
    {"OnResumeClick", keys::kEnter},
    {"OnNextClick", keys::kEnter},
    {"OnRestartClick", 'r'},
    {"OnHomeClick", 'h'},
    {"ChangeCamera", 'c'},
    {"openDashboard", 'd'},
    {"closeDashboard", 'd'},
    {"selectBtns", 'k'},
    {"selectTilt", 't'},
    {"selectSteering", 'w'},
    {"Back", keys::kEscape},
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// update. If a key were listed twice, the first row would win.
template <size_t N>
std::string_view lookup(const Name (&table)[N], std::string_view key) {
    for (const auto& n : table)
        if (n.key == key) return n.value;
    return {};
}

// One static name per printable key, so a frame can point at it.
constexpr std::array<char, 95> kPrintable = [] {
    std::array<char, 95> a{};
    // i = 0 gives the space (0x20) and i = 94 gives '~' (0x7e), the last printable ASCII
    // character.
    for (int i = 0; i < 95; ++i) a[static_cast<size_t>(i)] = static_cast<char>(0x20 + i);
    return a;
}();

}  // namespace

std::string_view captionOf(std::string_view op) {
    return lookup(kCaptions, op);
}

std::string_view panelName(std::string_view object) {
    return lookup(kPanelNames, object);
}

// Different operations may return the same key, as soundOn and soundOff do with 'm'; settling such
// a clash is left to FrameBuilder::assignKeys.
int fixedKey(std::string_view op) {
    for (const auto& f : kFixed)
        if (f.op == op) return f.key;
    return keys::kNone;
}

std::string_view keyName(int key) {
    if (key == keys::kEnter) return "Enter";
    if (key == keys::kEscape) return "Esc";
    // The bounds keep the index within 0..94: 's' is 0x73, so it reads entry 0x53 = 83. The view
    // is one character long with no terminator after it, so it must not be used as a C string.
    // keys::kNone falls through to the empty view.
    if (key >= 0x20 && key < 0x7f) return {&kPrintable[static_cast<size_t>(key - 0x20)], 1};
    return {};
}

}  // namespace view
