#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "app/play_input.h"
#include "platform/engine/debug.h"
#include "runner/runner.h"
#include "runner/trace_writer.h"
#include "view/frame.h"
#include "view/frame_builder.h"
#include "web/frame_packer.h"

namespace web {

/// The game as the page plays it: one app run on the browser's save, stepped by the page's animation
/// frames, with presses from the HTML buttons, the driving input of the live control scheme, and the
/// world around the game (ads, app state, network) as the page sees it.
///
/// Everything the game reports (trace lines: sounds, ad calls, store writes, log lines) is kept for the
/// page to take each frame, in the trace's own format.
class WebSession {
public:
    /// A session on the save file `storeFile` (empty: in memory). `saved` runs after each write.
    WebSession(const std::string& storeFile, std::function<void()> saved);
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    /// Opens the splash.
    void boot();
    /// One frame of `seconds` real time (clamped to a quarter second: a tab in the background resumes
    /// without a huge jump).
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

private:
    std::string storeProblem_;
    std::FILE* events_;
    std::unique_ptr<app::GameApp> game_;
    std::unique_ptr<runner::Runner> runner_;
    std::unique_ptr<runner::TraceWriter> logWriter_;
    std::unique_ptr<engine::ScopedLogSink> logSink_;
    app::PlayInput input_;  // every action of the person and the world goes through it, as the terminal's do
    view::FrameBuilder builder_;
    view::Frame view_;  // rebuilt every frame; its buffers keep their capacity
    FramePacker packer_;
    float throttle_ = 0.0f;
    float steer_ = 0.0f;
};

}  // namespace web
