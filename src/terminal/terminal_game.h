#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/play_input.h"
#include "platform/engine/debug.h"
#include "terminal/canvas.h"
#include "terminal/drive_input.h"
#include "terminal/keys.h"
#include "terminal/level_view.h"
#include "terminal/log_ring.h"
#include "terminal/menu_view.h"
#include "terminal/paint_context.h"
#include "view/frame.h"
#include "view/frame_builder.h"

namespace terminal {

class TerminalScreen;

/// The game played in a terminal: the real frame loop at a fixed step of wall time, keys and clicks turned
/// into button presses (through the engine's input queue, as the runner's are) and driving input, and each
/// frame drawn from the view of the scene on screen, with the ads, a log view, help and toasts around it.
///
/// The loop itself is run(); the steps it is made of are public, so a test can drive them without a
/// terminal. watch() and show() let something else drive the frames (the demo bot) while the terminal
/// shows them at real speed.
class TerminalGame {
public:
    /// The smallest terminal the layout fits (the default size of most terminals).
    static constexpr int kMinWidth = 80;
    static constexpr int kMinHeight = 24;

    /// How the loop runs.
    struct Options {
        int fps = 60;                      ///< frames per second of wall time
        std::vector<std::string> notices;  ///< what opening the save found wrong, shown until F2
        /// Where the person's and the world's actions go; none: straight to the game (a recorder's when
        /// recording).
        std::optional<app::PlayInput> input{};
    };

    TerminalGame(app::GameApp& game, Options options);
    ~TerminalGame();

    /// Boots the app and plays in the terminal until the game quits, F10, or an interrupt; returns the exit
    /// code.
    int run();

    /// Takes over the terminal to show frames someone else runs (see show()).
    void watch();
    /// Shows the frame just run, then waits until `seconds` of wall time have passed since the last one;
    /// keys of the front-end itself (help, log, F10) work. Returns false once the person asked to leave.
    bool show(double seconds);
    /// A line at the bottom of the screen for a few seconds, and in the log (F2).
    void say(const std::string& line);

    /// Opens the first scene.
    void boot();
    /// A key (a code of terminal::keys or printable ASCII).
    void handleKey(int key);
    /// A mouse click on a cell of the last painted frame.
    void handleClick(int x, int y);
    /// One frame: `seconds` of wall time for the keys, driving input to the bus, then the engine's frame at
    /// the fixed step (the loop runs whole steps, so a recording replays exactly).
    void step(double seconds);
    /// `wallSeconds` more of wall time with a terminal of `width` x `height`: the frames it owes, or none
    /// while the terminal is too small to draw the game.
    void advance(double wallSeconds, int width, int height);
    /// Whether the game can be drawn in a terminal of that size.
    [[nodiscard]] static bool drawable(int width, int height) {
        return width >= kMinWidth && height >= kMinHeight;
    }
    /// Draws the frame for a terminal of `width` x `height`.
    void paint(Canvas& canvas, int width, int height);

    /// Whether the player asked to leave (the game's quit or F10).
    [[nodiscard]] bool finished() const;
    /// The driving input as it stands.
    [[nodiscard]] const DriveInput& drive() const { return drive_; }
    /// What is on screen, as last built.
    [[nodiscard]] const view::Frame& frame() const { return frame_; }

private:
    struct Toast {
        std::string text;
        double until;
    };

    void rebuild();
    void press(const view::Button& button);
    void commitNumber();
    bool pauseKey(int key);
    void markChoice(std::string_view forwardOp, const std::string& chosenPath);
    void applyDriving();
    void toast(std::string text);
    bool frontEndKey(int key);
    void paintStatus(PaintContext& ctx, int width);
    void paintFooter(PaintContext& ctx, int width, int y);
    void paintLog(PaintContext& ctx, int x, int y, int w, int h);
    void paintHelp(PaintContext& ctx, int x, int y, int w, int h);
    void paintBackground(PaintContext& ctx, int x, int y, int w, int h);
    void paintToasts(PaintContext& ctx, int x, int y, int w);
    int paintNotices(PaintContext& ctx, int x, int bottom, int w);
    [[nodiscard]] bool inLevel() const { return frame_.screen == view::Screen::Level; }

    app::GameApp& game_;
    Options options_;
    app::PlayInput input_;  // every action of the person and the world, and every frame, goes through it
    view::FrameBuilder builder_;
    view::Frame frame_;
    std::function<void(const view::Button&)> press_;
    DriveInput drive_;
    LogRing log_;
    engine::ScopedLogSink sink_;  // after log_: it writes into it
    MenuView menu_;
    LevelView level_;
    std::vector<HitArea> hits_;
    std::deque<Toast> toasts_;
    std::vector<std::string> notices_;
    size_t pendingShown_ = 0;  // the store's waiting writes when last painted
    double owed_ = 0.0;
    size_t urlsSeen_ = 0;
    double boughtSeen_ = -1.0;
    bool showLog_ = false;
    bool showHelp_ = false;
    bool exit_ = false;
    bool watching_ = false;  // frames are run by someone else (watch())
    std::string digits_;
    double digitsAt_ = 0.0;
    // The mode and weather buttons last pressed: the scene keeps no record of which of them was chosen.
    std::string chosenMode_, chosenWeather_;
    double now_ = 0.0;
    long frameCount_ = 0;
    // The id of the level manager the driving input belongs to (0: none). An id, not an address: a reloaded
    // level's manager can sit where the last one was freed.
    uint64_t levelInPlay_ = 0;
    std::unique_ptr<TerminalScreen> screen_;
    std::unique_ptr<Canvas> canvas_;
    double shownAt_ = -1.0;  // wall time of the last frame shown, for show()'s pacing
};

}  // namespace terminal
