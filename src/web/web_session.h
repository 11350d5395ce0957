#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "app/play_input.h"
#include "platform/engine/debug.h"
#include "runner/recorder.h"
#include "runner/runner.h"
#include "view/frame.h"
#include "view/frame_builder.h"
#include "web/frame_packer.h"
#include "web/replay_player.h"

namespace web {

/// The game as the page plays it: one app run on the browser's save, stepped by the page's animation
/// frames, with presses from the HTML buttons, the driving input of the live control scheme, and the
/// world around the game (ads, app state, network) as the page sees it.
///
/// Everything the game reports (trace lines: sounds, ad calls, store writes, log lines) is kept for the
/// page to take each frame, in the trace's own format: the live trace, the one `busgame script` prints
/// for the replay the session records as it goes.
///
/// A session given a replay script plays it instead, frame by frame at real speed, and takes no input.
class WebSession {
public:
    /// A session on the save file `storeFile` (empty: in memory). `saved` runs after each write.
    WebSession(const std::string& storeFile, std::function<void()> saved,
               std::optional<std::string> replay = std::nullopt);
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    /// Opens the splash.
    void boot();
    /// `seconds` of real time (clamped to a quarter second: a tab in the background resumes without a huge
    /// jump), played as whole frames of the fixed step.
    void tick(double seconds);
    /// Queues a press of the first pressable button bound to op (arg < 0: none).
    void press(const std::string& op, int arg);
    /// Presses the one button at a `show` path.
    void tap(const std::string& path);
    /// Holds this driving input on the bus in play (each -1..1).
    void drive(double throttle, double steer);
    /// The person at the screen closes the full-screen ad on top / earns its reward.
    void adClose();
    void adReward();
    /// The page went to the background or came back.
    void setBackground(bool background);
    /// Network reachability as the browser reports it.
    void setNetwork(bool online);

    /// Builds the frame's view and packs it for the page (web/frame_layout.h): read it through
    /// frameSlots() and, when the head's uiVersion moved, ui().
    void exportFrame();
    /// The packed frame's slots (valid until the next exportFrame).
    [[nodiscard]] const std::vector<std::uint32_t>& frameSlots() const { return packer_.slots(); }
    /// The packed frame's UI as JSON text.
    [[nodiscard]] const std::string& ui() const { return packer_.ui(); }
    /// The runner's `state` line fields as JSON text.
    [[nodiscard]] std::string state();
    /// The trace lines written since the last call, one JSON object a line.
    [[nodiscard]] std::string takeEvents();
    /// Writes a settings key directly, as the runner's `set` does (with its trace line).
    void set(const std::string& key, int value);
    /// Every stored key with its value, as JSON text (the `store_dump` line's values).
    [[nodiscard]] std::string storeValues();
    /// Whether the game asked to quit.
    [[nodiscard]] bool quitRequested();
    /// The text of error lines logged while the store was opened (a save that could not be read).
    [[nodiscard]] const std::string& storeProblem() const { return storeProblem_; }

    /// The replay script of the play so far (a replay session: the script it plays).
    [[nodiscard]] std::string replay();
    /// Why the replay given cannot play (empty: it can, or this is no replay).
    [[nodiscard]] std::string replayProblem() const { return player_ ? player_->problem() : std::string(); }
    /// Whether the replay played to its end.
    [[nodiscard]] bool replayOver() const { return replayOver_; }

private:
    void frame();

    std::string storeProblem_;
    std::FILE* events_;
    std::FILE* script_;
    std::unique_ptr<app::GameApp> game_;
    std::unique_ptr<runner::Recorder> recorder_;  // the live game's input path and its replay
    std::unique_ptr<runner::Runner> runner_;      // plays a replay; in the live game, only describes it
    std::unique_ptr<ReplayPlayer> player_;
    std::string replayText_;
    bool replayOver_ = false;
    double owed_ = 0.0;     // real time not yet stepped, within half a frame either way
    app::PlayInput input_;  // every action of the person and the world goes through it, as the terminal's do
    view::FrameBuilder builder_;
    view::Frame view_;  // rebuilt every frame; its buffers keep their capacity
    FramePacker packer_;
    float throttle_ = 0.0f;
    float steer_ = 0.0f;
};

}  // namespace web
