#pragma once
#include <optional>
#include <utility>

#include "terminal/canvas.h"
#include "terminal/terminal_error.h"

struct screen;  // ncurses' own, kept out of this header

namespace terminal {

/// The terminal through ncurses: raw keys and mouse clicks in, a Canvas out. One at a time; the terminal
/// is given back as it was when the screen ends.
class TerminalScreen {
public:
    /// What the terminal reported.
    struct Event {
        enum class Kind { Key, Click, Resize } kind = Kind::Key;
        int key = 0;  ///< a key code of terminal::keys, or printable ASCII
        int x = 0;    ///< cell of a click
        int y = 0;
    };

    /// Takes over the terminal; throws TerminalError when it cannot.
    TerminalScreen();
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    /// The next event, without waiting; nothing when none is queued.
    [[nodiscard]] std::optional<Event> poll();
    /// Columns and rows now.
    [[nodiscard]] std::pair<int, int> size() const;
    /// Draws the canvas (only what changed reaches the terminal).
    void present(const Canvas& canvas);
    /// Whether the terminal reports mouse clicks.
    [[nodiscard]] bool mouse() const { return mouse_; }

private:
    void setUpColours();
    bool mouse_ = false;
    ::screen* screen_ = nullptr;
};

}  // namespace terminal
