/*
 * Drives the terminal through curses: the constructor takes it over, poll() turns raw input into
 * events, present() copies a Canvas onto it, and the destructor gives it back. A cell's style
 * indexes kLooks, and setUpColours() registers one colour pair per entry for present() to draw
 * with, so table, enum and pair numbers must keep the same order. Input, size and drawing all go
 * through stdscr, which is usable only after newterm() has succeeded.
 */
#include "terminal/terminal_screen.h"

#include <curses.h>

#include <array>

#include "terminal/keys.h"

namespace terminal {
namespace {

// A colour of -1 is the terminal's own default, accepted only because use_default_colors() runs
// before the pairs are made. The attribute applies even where there are no colours.
struct Look {
    short fg, bg;    // 256-colour palette
    short fg8, bg8;  // 8-colour fallback
    attr_t attr;
};

// One colour pair per style, numbered style + 1.
constexpr std::array<Look, static_cast<size_t>(Style::Count)> kLooks{{
    {252, -1, COLOR_WHITE, -1, A_NORMAL},            // Normal
    {244, -1, COLOR_WHITE, -1, A_DIM},               // Dim
    {220, -1, COLOR_YELLOW, -1, A_BOLD},             // Title
    {38, -1, COLOR_CYAN, -1, A_NORMAL},              // Frame
    {255, -1, COLOR_WHITE, -1, A_BOLD},              // Label
    {16, 80, COLOR_BLACK, COLOR_CYAN, A_NORMAL},     // Button
    {245, 237, COLOR_WHITE, COLOR_BLACK, A_DIM},     // ButtonOff
    {226, -1, COLOR_YELLOW, -1, A_BOLD},             // Key
    {196, -1, COLOR_RED, -1, A_BOLD},                // Warning
    {46, -1, COLOR_GREEN, -1, A_BOLD},               // Good
    {16, 40, COLOR_BLACK, COLOR_GREEN, A_NORMAL},    // Bar
    {22, 28, COLOR_GREEN, COLOR_GREEN, A_NORMAL},    // Grass
    {250, 240, COLOR_WHITE, COLOR_BLACK, A_NORMAL},  // Road
    {231, 240, COLOR_WHITE, COLOR_BLACK, A_BOLD},    // RoadMark
    {231, 160, COLOR_WHITE, COLOR_RED, A_BOLD},      // Obstacle
    {16, 231, COLOR_BLACK, COLOR_WHITE, A_BOLD},     // Finish
    {201, 240, COLOR_MAGENTA, COLOR_BLACK, A_BOLD},  // Trigger
    {226, 240, COLOR_YELLOW, COLOR_BLACK, A_BOLD},   // Walker
    {94, 28, COLOR_YELLOW, COLOR_GREEN, A_NORMAL},   // Scenery
    {16, 214, COLOR_BLACK, COLOR_YELLOW, A_BOLD},    // Bus
    {229, 238, COLOR_YELLOW, COLOR_BLACK, A_BOLD},   // Headlight
    {117, -1, COLOR_CYAN, -1, A_NORMAL},             // Rain
    {60, 17, COLOR_CYAN, COLOR_BLUE, A_DIM},         // NightGrass
    {243, 235, COLOR_WHITE, COLOR_BLACK, A_DIM},     // NightRoad
    {16, 229, COLOR_BLACK, COLOR_YELLOW, A_NORMAL},  // Banner
    {231, 54, COLOR_WHITE, COLOR_MAGENTA, A_BOLD},   // Ad
    {16, 159, COLOR_BLACK, COLOR_CYAN, A_BOLD},      // Toast
}};

// Maps a curses code to a keys:: code or printable ASCII; -1 means the key is dropped. Enter can
// arrive as '\r' because nonl() turns off its translation to '\n'.
int translate(int ch) {
    switch (ch) {
        case '\n':
        case '\r':
        case KEY_ENTER:
            return keys::kEnter;
        case 27:
            return keys::kEscape;
        case KEY_BACKSPACE:
        case 127:
        case 8:
            return keys::kBackspace;
        case KEY_LEFT:
            return keys::kLeft;
        case KEY_RIGHT:
            return keys::kRight;
        case KEY_UP:
            return keys::kUp;
        case KEY_DOWN:
            return keys::kDown;
        default:
            break;
    }
    // Keeps function keys consecutive: KEY_F(3) becomes kF1 + 2, the value the game's kF3 has.
    if (ch >= KEY_F(1) && ch <= KEY_F(12)) return keys::kF1 + (ch - KEY_F(1));
    if (ch >= 0x20 && ch < 0x7f) return ch;
    return -1;
}

}  // namespace

TerminalScreen::TerminalScreen() {
    screen_ = newterm(nullptr, stdout, stdin);
    // A throw here skips the destructor, so endwin() and delscreen() never run on a null screen.
    if (!screen_) throw TerminalError("cannot use this terminal (is TERM set?)");
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    // Arrows and function keys then arrive as single KEY_ codes, which translate() relies on.
    keypad(stdscr, TRUE);
    // getch() returns ERR at once when nothing waits, so polling never holds up a frame.
    nodelay(stdscr, TRUE);
    curs_set(0);
    set_escdelay(25);  // Esc is a game key: do not wait long for an escape sequence
    // Presses only: with no click interval, no clicks are synthesised (which would arrive late and twice).
    mouseinterval(0);
    mouse_ = mousemask(BUTTON1_PRESSED, nullptr) != 0;
    setUpColours();
}

TerminalScreen::~TerminalScreen() {
    mousemask(0, nullptr);
    endwin();
    delscreen(screen_);
}

void TerminalScreen::setUpColours() {
    // present() makes the same check, so without colours no unregistered pair is used.
    if (!has_colors()) return;
    start_color();
    use_default_colors();
    bool rich = COLORS >= 256;
    for (size_t i = 0; i < kLooks.size(); ++i) {
        const Look& l = kLooks[i];
        // Pair 0 is reserved by curses, hence the + 1: Normal (0) gets pair 1, Dim (1) pair 2.
        init_pair(static_cast<short>(i + 1), rich ? l.fg : l.fg8, rich ? l.bg : l.bg8);
    }
}

std::optional<TerminalScreen::Event> TerminalScreen::poll() {
    while (true) {
        int ch = getch();
        if (ch == ERR) return std::nullopt;
        if (ch == KEY_RESIZE) return Event{Event::Kind::Resize, keys::kResize, 0, 0};
        if (ch == KEY_MOUSE) {
            MEVENT m;
            if (getmouse(&m) == OK && (m.bstate & BUTTON1_PRESSED))
                return Event{Event::Kind::Click, 0, m.x, m.y};
            // Reads on instead of returning nullopt, which would end the caller's loop with input
            // still queued.
            continue;
        }
        int key = translate(ch);
        if (key >= 0) return Event{Event::Kind::Key, key, 0, 0};
    }
}

std::pair<int, int> TerminalScreen::size() const {
    int rows = 0, cols = 0;
    // getmaxyx is a macro that assigns rows first; the result is width first.
    getmaxyx(stdscr, rows, cols);
    return {cols, rows};
}

void TerminalScreen::present(const Canvas& canvas) {
    auto [cols, rows] = size();
    bool colour = has_colors();
    // Bounded by both sizes, since the terminal may have been resized after the canvas was
    // painted.
    for (int y = 0; y < rows && y < canvas.height(); ++y) {
        move(y, 0);
        for (int x = 0; x < cols && x < canvas.width(); ++x) {
            // The bottom-right cell would scroll the screen on some terminals.
            if (y == rows - 1 && x == cols - 1) break;
            const auto& cell = canvas.at(x, y);
            const Look& l = kLooks[static_cast<size_t>(cell.style)];
            chtype attr = l.attr;
            if (colour) attr |= COLOR_PAIR(static_cast<int>(cell.style) + 1);
            // Without the unsigned char step, a negative char would sign-extend into the attribute
            // bits.
            addch(static_cast<chtype>(static_cast<unsigned char>(cell.ch)) | attr);
        }
    }
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace terminal
