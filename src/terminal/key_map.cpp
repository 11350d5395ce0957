#include "terminal/key_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace app {
namespace {

struct Fixed {
    std::string_view op;
    int key;
};

// Enter moves forward and Esc back through the screens; letters are mnemonic. Two operations share a key
// only where they never show together; if they ever do, the first in scene order keeps it.
constexpr std::array kFixed{
    // menu: forward and back
    Fixed{"GetCoins", keys::kEnter},
    Fixed{"play", keys::kEnter},
    Fixed{"SelectFirst", keys::kEnter},
    Fixed{"selectTrain", keys::kEnter},
    Fixed{"openModespanel", keys::kEnter},
    Fixed{"openModeWeatherPanel", keys::kEnter},
    Fixed{"openLevelPanel", keys::kEnter},
    Fixed{"loadSelectedLevel", keys::kEnter},
    Fixed{"CloseRewardPanel", keys::kEscape},
    Fixed{"closeSetting", keys::kEscape},
    Fixed{"closeQuit", keys::kEscape},
    Fixed{"closeTrainPanel", keys::kEscape},
    Fixed{"CloseGraphicsPanel", keys::kEscape},
    Fixed{"closeModePanel", keys::kEscape},
    Fixed{"closeModeWeatherPanel", keys::kEscape},
    Fixed{"closeLevelPanel", keys::kEscape},
    // menu: the rest
    Fixed{"previousTrain", '<'},
    Fixed{"nextTrain", '>'},
    Fixed{"purchaseTrain", 'b'},
    Fixed{"openSetting", 's'},
    Fixed{"quit", 'q'},
    Fixed{"quitGame", 'y'},
    Fixed{"soundOn", 'm'},
    Fixed{"soundOff", 'm'},
    Fixed{"rateUs", 'r'},
    Fixed{"privacy", 'v'},
    Fixed{"moreGames", 'g'},
    // level
    Fixed{"StartEngine", 'e'},
    Fixed{"StartBus", 'b'},
    Fixed{"OnPauseClick", 'p'},
    Fixed{"OnResumeClick", keys::kEnter},
    Fixed{"OnNextClick", keys::kEnter},
    Fixed{"OnRestartClick", 'r'},
    Fixed{"OnHomeClick", 'h'},
    Fixed{"ChangeCamera", 'c'},
    Fixed{"openDashboard", 'd'},
    Fixed{"closeDashboard", 'd'},
    Fixed{"selectBtns", 'k'},
    Fixed{"selectTilt", 't'},
    Fixed{"selectSteering", 'w'},
    Fixed{"Back", keys::kEscape},
};

// Keys handed out in order to buttons without a fixed key (letters that have a fixed meaning are left out).
constexpr std::string_view kDigits = "123456789";
constexpr std::string_view kPool = "afijlnouxzACDEFGIJKLMNOPQRSTUVWXYZ";

}  // namespace

std::optional<int> KeyMap::fixedKey(const std::string& op) {
    for (const auto& f : kFixed)
        if (f.op == op) return f.key;
    return std::nullopt;
}

void KeyMap::assign(const std::vector<engine::Button*>& buttons) {
    const auto previous = std::move(byTarget_);
    byTarget_.clear();
    byKey_.clear();
    numberEntry_ = false;
    highestNumber_ = 0;
    for (const auto* b : buttons)
        if (b->arg()) {
            numberEntry_ = true;
            highestNumber_ = std::max(highestNumber_, *b->arg());
        }

    auto take = [&](const engine::Button& b, int key) {
        byTarget_[{b.op(), b.arg()}] = key;
        byKey_[key] = Target{b.op(), b.arg()};
    };
    auto keyed = [&](const engine::Button& b) { return b.arg() || byTarget_.count({b.op(), b.arg()}) > 0; };
    // Fixed keys first, so a button's key does not depend on what else is on screen.
    for (const auto* b : buttons) {
        if (keyed(*b)) continue;
        if (auto key = fixedKey(b->op()); key && !byKey_.count(*key)) take(*b, *key);
    }
    const std::string pool = numberEntry_ ? std::string(kPool) : std::string(kDigits) + std::string(kPool);
    // A button that stays on screen keeps its key when a panel opens over it.
    for (const auto* b : buttons) {
        if (keyed(*b)) continue;
        auto it = previous.find({b->op(), b->arg()});
        if (it != previous.end() && it->second < 0x80 &&
            pool.find(static_cast<char>(it->second)) != std::string::npos && !byKey_.count(it->second))
            take(*b, it->second);
    }
    size_t next = 0;
    for (const auto* b : buttons) {
        if (keyed(*b)) continue;
        while (next < pool.size() && byKey_.count(pool[next])) ++next;
        if (next == pool.size()) break;  // more buttons than keys: the rest are for the mouse
        take(*b, pool[next++]);
    }
}

std::optional<KeyMap::Target> KeyMap::lookup(int key) const {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return std::nullopt;
    return it->second;
}

std::optional<int> KeyMap::keyOf(const std::string& op) const {
    for (const auto& [target, key] : byTarget_)
        if (target.first == op) return key;
    return std::nullopt;
}

std::string KeyMap::labelFor(const engine::Button& button) const {
    if (button.arg()) return std::to_string(*button.arg());
    auto it = byTarget_.find({button.op(), button.arg()});
    return it == byTarget_.end() ? std::string() : keyName(it->second);
}

std::string KeyMap::keyName(int key) {
    switch (key) {
        case keys::kEnter:
            return "Enter";
        case keys::kEscape:
            return "Esc";
        case keys::kBackspace:
            return "Bksp";
        case keys::kLeft:
            return "Left";
        case keys::kRight:
            return "Right";
        case keys::kUp:
            return "Up";
        case keys::kDown:
            return "Down";
        default:
            break;
    }
    if (key >= keys::kF1 && key < keys::kF1 + 12) return "F" + std::to_string(key - keys::kF1 + 1);
    if (key >= 0x20 && key < 0x7f) return std::string(1, static_cast<char>(key));
    return "?";
}

}  // namespace app
