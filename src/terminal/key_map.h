#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/button.h"

namespace app {

/// Key codes the front-end uses: printable ASCII as itself, the others above 0xff.
namespace keys {
inline constexpr int kEnter = 0x100;
inline constexpr int kEscape = 0x101;
inline constexpr int kBackspace = 0x102;
inline constexpr int kLeft = 0x103;
inline constexpr int kRight = 0x104;
inline constexpr int kUp = 0x105;
inline constexpr int kDown = 0x106;
inline constexpr int kResize = 0x107;
inline constexpr int kF1 = 0x110;  ///< F1..F12 follow in order
}  // namespace keys

/// Gives each visible button a key: a fixed key for the common operations (Enter goes forward, Esc goes
/// back, a letter for the rest), then digits and free letters in scene order. A button keeps its key for
/// as long as it stays on screen, so opening a panel does not move the keys of the buttons under it. Buttons
/// bound to the same operation and argument share a key, since a press reaches the first one that takes it
/// anyway. Buttons that carry a number (the level buttons) are chosen by typing the number, so the digits are
/// kept free while any is on screen.
class KeyMap {
public:
    /// What a key presses.
    struct Target {
        std::string op;          ///< the operation a button is bound to
        std::optional<int> arg;  ///< and its number, for the numbered buttons
    };

    /// Assigns keys to the buttons, in the order given (scene order).
    void assign(const std::vector<engine::Button*>& buttons);
    /// The target of a key, if a visible button has it.
    [[nodiscard]] std::optional<Target> lookup(int key) const;
    /// The key shown beside the button ("Enter", "s", or its number for a numbered button).
    [[nodiscard]] std::string labelFor(const engine::Button& button) const;
    /// Whether numbered buttons are on screen (digits type a number).
    [[nodiscard]] bool numberEntry() const { return numberEntry_; }
    /// The highest number on a visible numbered button.
    [[nodiscard]] int highestNumber() const { return highestNumber_; }
    /// The key bound to an operation now, if any.
    [[nodiscard]] std::optional<int> keyOf(const std::string& op) const;

    /// A key's name as shown on screen.
    [[nodiscard]] static std::string keyName(int key);
    /// The fixed key of an operation, if it has one.
    [[nodiscard]] static std::optional<int> fixedKey(const std::string& op);

private:
    std::map<std::pair<std::string, std::optional<int>>, int> byTarget_;
    std::map<int, Target> byKey_;
    bool numberEntry_ = false;
    int highestNumber_ = 0;
};

}  // namespace app
