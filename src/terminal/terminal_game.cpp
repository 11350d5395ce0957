#include "terminal/terminal_game.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "game/game_name.h"
#include "platform/engine/button.h"
#include "platform/vehicle/car_controller.h"
#include "terminal/ad_view.h"
#include "terminal/terminal_screen.h"

namespace terminal {
namespace {

// Interrupts end the loop cleanly, so the terminal is given back as it was (Ctrl-\ too: the person wants out,
// and a broken terminal helps no one).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The handler does no more than set this flag, as little else is allowed inside a signal handler.
// run() tests it on each pass and show() turns it into exit_.
std::atomic<bool> interrupted{false};
extern "C" void onSignal(int) {
    interrupted = true;
}

// A typed number waits this long for a further digit before it is taken.
constexpr double kNumberPause = 1.0;
// Measured on now_, which only step() and show() move, so a toast does not run out while the
// terminal is too small to play.
constexpr double kToastSeconds = 4.0;

// Relies on the function key codes being consecutive from keys::kF1, which is also how the
// screen's translate() numbers them.
constexpr int kF2 = keys::kF1 + 1, kF3 = keys::kF1 + 2, kF4 = keys::kF1 + 3, kF10 = keys::kF1 + 9;

// Words to rows of at most `width` characters (a word longer than that is cut).
std::vector<std::string> wrap(const std::string& text, int width) {
    // At least one, since a width of zero would keep the cutting loop below from ever shortening a
    // word.
    const size_t w = static_cast<size_t>(std::max(width, 1));
    std::vector<std::string> rows;
    std::string row;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end + 1;
        // Cuts an overlong word into full rows and leaves its tail to be joined by the next words.
        // With width 3, "ab cdefgh" gives "ab", "cde" and "fgh".
        while (word.size() > w) {
            if (!row.empty()) rows.push_back(std::move(row)), row.clear();
            rows.push_back(word.substr(0, w));
            word.erase(0, w);
        }
        // The extra 1 is the space that would join the word to the row.
        if (!row.empty() && row.size() + 1 + word.size() > w) rows.push_back(std::move(row)), row.clear();
        if (!row.empty()) row += ' ';
        row += word;
    }
    // An empty text still gives one empty row, so the result is never empty.
    if (!row.empty() || rows.empty()) rows.push_back(std::move(row));
    return rows;
}

}  // namespace

TerminalGame::TerminalGame(app::GameApp& game, Options options)
    : game_(game),
      options_(options),
      input_(options_.input ? *options_.input : app::PlayInput::direct(game, 1.0 / options_.fps)),
      press_([this](const view::Button& b) { press(b); }),
      sink_([this](engine::LogLevel level, std::string_view text) { log_.add(level, text); }),
      notices_(options_.notices) {
    // The store wrote these before this log listened; the log view keeps the whole text.
    for (const auto& notice : notices_) log_.add(engine::LogLevel::Error, notice);
}

// Defined here because the header only declares TerminalScreen, and deleting it through its
// unique_ptr needs the complete type.
TerminalGame::~TerminalGame() = default;

// The rebuild gives frame_ its first real content, which handleKey() and paint() depend on.
void TerminalGame::boot() {
    input_.boot();
    rebuild();
}

void TerminalGame::rebuild() {
    builder_.build(game_.engine(), game_.ads(), frame_);
    markChoice("openModeWeatherPanel", chosenMode_);
    markChoice("openLevelPanel", chosenWeather_);
    if (frame_.garage.boughtAt >= 0.0 && frame_.garage.boughtAt != boughtSeen_) {
        boughtSeen_ = frame_.garage.boughtAt;
        char line[96];
        std::snprintf(line, sizeof line, "Bought bus %d for %d coins. Coins left: %d",
                      frame_.garage.lastBought + 1, frame_.garage.lastBoughtFor, frame_.coins);
        toast(line);
    }
}

// exit_ is set by F10, and by show() after an interrupt; run() checks the interrupt flag itself.
bool TerminalGame::finished() const {
    return exit_ || game_.engine().app().quitRequested();
}

// Once a mode (a weather) is chosen its forward button shows: the button pressed last shows as chosen.
void TerminalGame::markChoice(std::string_view forwardOp, const std::string& chosenPath) {
    if (chosenPath.empty()) return;
    const bool chosen = std::any_of(frame_.buttons.begin(), frame_.buttons.end(),
                                    [&](const view::Button& b) { return b.op == forwardOp; });
    if (!chosen) return;
    for (auto& b : frame_.buttons)
        if (b.path == chosenPath) b.chosen = true;
}

void TerminalGame::toast(std::string text) {
    // The same message again restarts its time instead of stacking a copy.
    std::erase_if(toasts_, [&](const Toast& t) { return t.text == text; });
    toasts_.push_back({std::move(text), now_ + kToastSeconds});
}

void TerminalGame::say(const std::string& line) {
    log_.add(engine::LogLevel::Info, line);
    toast(line);
}

void TerminalGame::press(const view::Button& button) {
    if (button.op == "SelectMode") chosenMode_ = std::string(button.path);
    if (button.op == "Selectweather") chosenWeather_ = std::string(button.path);
    if (button.firstOfOp) {
        // The input queue reaches the first button of an operation: this one.
        input_.press(std::string(button.op), button.arg);
        return;
    }
    // A button whose operation an earlier one shares (the second mode button): a press would reach the
    // other, so this very button is tapped, through the same queue and under the same rules.
    auto* b = builder_.sceneButton(frame_, button);
    input_.tap(
        std::string(button.path),
        b ? engine::Ref<engine::Button>(std::static_pointer_cast<engine::Button>(b->shared_from_this()))
          : engine::Ref<engine::Button>());
}

// F-keys, help and the log: the front-end's own keys, which work in every screen. True when taken.
bool TerminalGame::frontEndKey(int key) {
    if (key == kF10) {
        exit_ = true;
        return true;
    }
    if (key == keys::kF1 || key == '?') {
        showHelp_ = !showHelp_;
        return true;
    }
    if (key == kF2 || key == '`') {
        showLog_ = !showLog_;
        // Opening or closing the log dismisses the notices. unsavedShown_ is left alone, so the
        // same count of lost writes does not bring its notice back.
        notices_.clear();
        return true;
    }
    // Taken only while the help is open; otherwise Esc and Enter go on to the ad, the number being
    // typed or the buttons.
    if (showHelp_ && (key == keys::kEscape || key == keys::kEnter)) {
        showHelp_ = false;
        return true;
    }
    return false;
}

void TerminalGame::handleKey(int key) {
    auto& engine = game_.engine();
    auto& ads = game_.ads();
    if (frontEndKey(key)) return;
    if (key == kF3) {
        bool back = ads.appState() == adsdk::AppState::Foreground;
        input_.appState(back);
        toast(back ? "The app went to the background" : "The app is back in front");
        return;
    }
    if (key == kF4) {
        bool on = !engine.app().internetReachable();
        input_.network(on);
        toast(on ? "Network on" : "Network off");
        return;
    }
    if (showHelp_) return;
    // A full-screen ad takes all input, as on a phone; the person can only close it (or earn its reward).
    if (auto format = ads.onScreen()) {
        if (key == AdView::kCloseKey || key == keys::kEscape) input_.closeAd();
        if (key == AdView::kRewardKey && format == adsdk::Format::Rewarded) input_.earnReward();
        return;
    }
    if (inLevel() && pauseKey(key)) return;
    if (inLevel()) {
        switch (key) {
            case keys::kLeft:
                return drive_.press(DriveInput::Key::Left, now_);
            case keys::kRight:
                return drive_.press(DriveInput::Key::Right, now_);
            case keys::kUp:
                return drive_.press(DriveInput::Key::Up, now_);
            case keys::kDown:
                return drive_.press(DriveInput::Key::Down, now_);
            default:
                break;
        }
    }
    if (key == keys::kLeft) key = '<';
    if (key == keys::kRight) key = '>';
    if (frame_.numberEntry) {
        if (key >= '0' && key <= '9') {
            if (digits_.empty() && key == '0') return;
            digits_.push_back(static_cast<char>(key));
            digitsAt_ = now_;
            // Taken at once when no further digit could make a number on screen.
            if (std::stoi(digits_) * 10 > frame_.highestNumber) commitNumber();
            return;
        }
        if (!digits_.empty() && (key == keys::kEnter || key == keys::kBackspace || key == keys::kEscape)) {
            if (key == keys::kEnter) commitNumber();
            digits_.clear();
            return;
        }
    }
    if (const auto* b = frame_.buttonForKey(key)) press(*b);
}

// p and Esc toggle the pause: on the pause menu they resume; else they pause while the pause button takes
// presses. Esc first goes back where a panel offers that (the dashboard, the scheme panel).
bool TerminalGame::pauseKey(int key) {
    if (key != 'p' && key != keys::kEscape) return false;
    auto find = [&](std::string_view op) -> const view::Button* {
        for (const auto& b : frame_.buttons)
            if (b.op == op && b.pressable) return &b;
        return nullptr;
    };
    if (frame_.panelNamed("pauseMenu") >= 0) {
        if (const auto* resume = find("OnResumeClick")) press(*resume);
        return true;
    }
    if (key == keys::kEscape)
        if (const auto* back = frame_.buttonForKey(keys::kEscape); back && back->pressable) return false;
    const auto* pause = find("OnPauseClick");
    if (!pause) return false;
    press(*pause);
    return true;
}

// Called by Enter, by a digit that settles the number, and by step() once the pause has run out.
// The digits are cleared before the search, so the number is used up whether or not a button
// matches.
void TerminalGame::commitNumber() {
    if (digits_.empty()) return;
    const int n = std::stoi(digits_);
    digits_.clear();
    for (const auto& b : frame_.buttons)
        if (b.arg == n) {
            // The toast only explains; the press is still sent on through input_, which all
            // presses go through.
            if (!b.pressable) toast(std::to_string(n) + " is locked");
            input_.press(std::string(b.op), n);
            return;
        }
    toast("There is no " + std::to_string(n) + " here");
}

// Takes cell coordinates of the last paint, as hits_ describes that picture. While the help is
// open, a click anywhere only closes it.
void TerminalGame::handleClick(int x, int y) {
    if (showHelp_) {
        showHelp_ = false;
        return;
    }
    // The last area painted is on top.
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
        if (it->contains(x, y)) {
            // Called through a copy, so the function stays alive even if hits_ changes while it
            // runs.
            auto action = it->action;
            action();
            return;
        }
}

void TerminalGame::applyDriving() {
    // The view of the last frame tells the attempt, the bus and the scheme.
    if (frame_.attempt != levelInPlay_) {
        // A new level (or none): nothing carries over from the last one.
        drive_.reset();
        levelInPlay_ = frame_.attempt;
    }
    if (!frame_.bus.inPlay) return;
    // Steering follows the scheme's on-screen controls: levels 1 and 2 hide them. Tilting needs none.
    drive_.update(now_, frame_.controls.scheme, frame_.controls.steering);
    input_.drive(drive_.throttle(), drive_.steer());
}

void TerminalGame::step(double seconds) {
    now_ += seconds;
    ++frameCount_;
    if (!digits_.empty() && now_ - digitsAt_ >= kNumberPause) commitNumber();
    applyDriving();
    input_.frame();
    const auto& urls = game_.engine().app().openedURLs();
    for (; urlsSeen_ < urls.size(); ++urlsSeen_)
        toast("Would open URL (no browser here): " + urls[urlsSeen_]);
    while (!toasts_.empty() && toasts_.front().until <= now_) toasts_.pop_front();
    rebuild();
}

// Frames at a fixed step, as many as the wall clock owes; after a long stall the game does not race to catch
// up. While the terminal is too small to draw the game it stands still, as in the background: nobody can see
// the road.
void TerminalGame::advance(double wallSeconds, int width, int height) {
    if (!drawable(width, height)) {
        // Dropping the time owed keeps the game from jumping ahead once the terminal is large
        // enough again, and the reset lets go of held driving keys.
        owed_ = 0.0;
        drive_.reset();
        return;
    }
    const double step = 1.0 / options_.fps;
    owed_ += wallSeconds;
    int frames = 0;
    // The remainder carries over to the next call. At 60 frames a second a step is about 16.7 ms,
    // so 40 ms runs two frames and keeps about 6.7 ms.
    while (owed_ >= step && frames < 4) {
        this->step(step);
        owed_ -= step;
        ++frames;
    }
    // After four frames whatever is left is thrown away: a stall of 200 ms costs about 133 ms of
    // game time instead of being caught up.
    if (frames == 4) owed_ = 0.0;
}

namespace {
void catchSignals() {
    // Clears an interrupt left from an earlier session, which would otherwise end the new one at
    // once.
    interrupted = false;
    for (int sig : kEndingSignals) std::signal(sig, onSignal);
}
void releaseSignals() {
    for (int sig : kEndingSignals) std::signal(sig, SIG_DFL);
}
}  // namespace

// The signals are caught before the terminal is taken over, so an interrupt ends the loop and the
// screen's destructor gives the terminal back.
int TerminalGame::run() {
    catchSignals();
    TerminalScreen screen;
    Canvas canvas;
    boot();
    using Clock = std::chrono::steady_clock;
    const auto frameLength = std::chrono::duration<double>(1.0 / options_.fps);
    auto last = Clock::now();
    while (!finished() && !interrupted) {
        // Empties the event queue before any frame runs. Resize events need no handling, since the
        // size is read anew on each pass.
        while (auto event = screen.poll()) {
            if (event->kind == TerminalScreen::Event::Kind::Key)
                handleKey(event->key);
            else if (event->kind == TerminalScreen::Event::Kind::Click)
                handleClick(event->x, event->y);
        }
        auto now = Clock::now();
        auto [w, h] = screen.size();
        advance(std::chrono::duration<double>(now - last).count(), w, h);
        last = now;
        paint(canvas, w, h);
        screen.present(canvas);
        // Waits until one frame length after this pass began, so time spent stepping and painting
        // counts towards the frame.
        std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(frameLength));
    }
    // Done while the signals are still caught, so another Ctrl-C cannot cut it short.
    input_.finish();
    releaseSignals();
    return 0;
}

// Must come before show() for anything to be drawn. It does not boot the game, which is left to
// whoever runs the frames.
void TerminalGame::watch() {
    catchSignals();
    screen_ = std::make_unique<TerminalScreen>();
    canvas_ = std::make_unique<Canvas>();
    watching_ = true;
}

bool TerminalGame::show(double seconds) {
    // Without watch() there is no screen, so nothing is drawn or waited for and only the wish to
    // leave is reported.
    if (!screen_) return !finished();
    // step() is not used in this mode, so the clock for toasts and the frame count move on here.
    now_ += seconds;
    ++frameCount_;
    while (!toasts_.empty() && toasts_.front().until <= now_) toasts_.pop_front();
    // Only the front-end's own keys: the player here is watching, not playing.
    while (auto event = screen_->poll())
        if (event->kind == TerminalScreen::Event::Kind::Key) frontEndKey(event->key);
    rebuild();
    auto [w, h] = screen_->size();
    paint(*canvas_, w, h);
    screen_->present(*canvas_);
    // Real speed: each frame waits for its share of wall time.
    using Clock = std::chrono::steady_clock;
    const double wall = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    // shownAt_ is the time the next frame is due, and starts at the first call. If it is 100.00,
    // the clock reads 100.01 and the frame lasts 0.05, the due time becomes 100.05 and the sleep
    // 0.04.
    if (shownAt_ < 0.0 || wall - shownAt_ > 0.25) shownAt_ = wall;  // after a stall: no racing to catch up
    shownAt_ += seconds;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, shownAt_ - wall)));
    if (interrupted) exit_ = true;
    if (finished()) releaseSignals();
    return !finished();
}

// Paints from back to front, and later areas in hits_ win a click, so the order here decides both
// what is seen and what can be clicked.
void TerminalGame::paint(Canvas& canvas, int width, int height) {
    canvas.reset(width, height);
    hits_.clear();
    if (!drawable(width, height)) {
        char line[128];
        std::snprintf(line, sizeof line, "This terminal is %dx%d.", width, height);
        char need[128];
        std::snprintf(need, sizeof need, "Please make it at least %dx%d to play; the game waits.", kMinWidth,
                      kMinHeight);
        std::vector<std::pair<std::string, Style>> rows;
        for (auto [text, style] : {std::pair<const char*, Style>{line, Style::Warning},
                                   {need, Style::Label},
                                   {"(F10 quits)", Style::Dim}})
            for (auto& part : wrap(text, width)) rows.emplace_back(std::move(part), style);
        // Centres the rows, but starts no higher than row 0 when the terminal has fewer rows than
        // the message.
        const int first = std::max(0, height / 2 - static_cast<int>(rows.size()) / 2);
        for (size_t i = 0; i < rows.size(); ++i)
            canvas.centred(0, first + static_cast<int>(i), width, rows[i].first, rows[i].second);
        return;
    }
    PaintContext ctx{canvas, frame_, hits_, press_, now_, frameCount_};
    // Row 0 is the status line and the last row the footer. With 24 rows the content has 22, from
    // row 1 to row 22.
    const int top = 1, bottom = height - 1, contentH = bottom - top;

    paintStatus(ctx, width);
    // The log only replaces the picture: the game keeps running and still takes keys while it is
    // open.
    if (showLog_)
        paintLog(ctx, 0, top, width, contentH);
    else if (inLevel())
        level_.paint(ctx, 0, top, width, contentH, drive_,
                     AdView::cornerRows(frame_, view::AdOnScreen::Corner::TopRight, contentH));
    else
        menu_.paint(ctx, 0, top, width, contentH);
    AdView::paintBanners(ctx, 0, top, width, contentH);
    // Notices grow upwards from the row above the footer, and the toasts start above them with one
    // row left free.
    const int noticeRows = paintNotices(ctx, 0, bottom - 1, width);
    paintToasts(ctx, 0, bottom - 2 - noticeRows, width);
    if (!frame_.appInFront) paintBackground(ctx, 0, top, width, contentH);
    if (frame_.fullScreenAd()) {
        // Nothing under a full-screen ad can be clicked.
        hits_.clear();
        AdView::paintFullScreen(ctx, input_, 0, top, width, contentH);
    }
    // Painted over everything but the footer, even a full-screen ad, matching handleClick(), where
    // an open help takes the click first.
    if (showHelp_) paintHelp(ctx, 0, top, width, contentH);
    paintFooter(ctx, width, bottom);
}

void TerminalGame::paintStatus(PaintContext& ctx, int width) {
    auto& c = ctx.canvas;
    c.fill(0, 0, width, 1, ' ', Style::Button);
    std::string where(frame_.scene);
    if (inLevel())
        where = "Level " + std::to_string(frame_.bus.level);
    else if (frame_.screen == view::Screen::Menu)
        where = "Menu";
    // The balance as the menu shows it, else as saved.
    std::string coins = std::to_string(frame_.coins);
    for (const auto& t : frame_.texts)
        if (t.name == "coin_collect") coins = std::string(t.text);
    char line[256];
    if (width >= 100)
        std::snprintf(line, sizeof line, " %s | %s | Coins: %s | Sound: %s | Network: %s | App: %s",
                      game::kGameName, where.c_str(), coins.c_str(), frame_.soundOn ? "on" : "muted",
                      frame_.networkOn ? "on" : "off", frame_.appInFront ? "in front" : "background");
    else
        std::snprintf(line, sizeof line, " %s | %s | Coins: %s | Sound %s | Net %s%s", game::kGameName,
                      where.c_str(), coins.c_str(), frame_.soundOn ? "on" : "off",
                      frame_.networkOn ? "on" : "off", frame_.appInFront ? "" : " | behind");
    c.text(0, 0, line, Style::Button, width - 9);
    const char* help = "F1 help ";
    c.text(width - static_cast<int>(std::char_traits<char>::length(help)), 0, help, Style::Button);
}

void TerminalGame::paintFooter(PaintContext& ctx, int width, int y) {
    auto& c = ctx.canvas;
    std::string left;
    if (watching_)
        left = " Watching the demo bot play at real speed  (F10 ends it)";
    else if (const auto* ad = frame_.fullScreenAd())
        left = " x/Esc close the ad" +
               std::string(ad->format == view::AdOnScreen::Format::Rewarded ? "  r earn the reward" : "");
    else if (!digits_.empty())
        left = " Number: " + digits_ + "_   (Enter takes it, Esc cancels)";
    else if (inLevel())
        // Levels without steering take no Left/Right, so the footer does not offer it.
        left = frame_.controls.levelSteers ? " Arrows drive  Left/Right steer  Up gas  Down brake"
                                           : " Up gas  Down brake";
    else if (frame_.numberEntry)
        left = " Type a level's number to choose it";
    else
        left = " Press the key shown beside a button, or click it";
    c.text(0, y, left, Style::Dim, width);
    const std::string right = "F2 log  F3 background  F4 network  F10 exit ";
    if (static_cast<int>(left.size() + right.size()) < width)
        c.text(width - static_cast<int>(right.size()), y, right, Style::Dim);
}

void TerminalGame::paintLog(PaintContext& ctx, int x, int y, int w, int h) {
    auto& c = ctx.canvas;
    c.box(x, y, w, h, Style::Frame, "Debug log (F2 closes)");
    auto lines = log_.lines();
    const int rows = h - 2;
    // Skips to the newest lines that fit inside the frame. A height of 22 leaves 20 rows, so 50
    // lines are shown from index 30.
    const size_t first =
        lines.size() > static_cast<size_t>(rows) ? lines.size() - static_cast<size_t>(rows) : 0;
    int row = y + 1;
    for (size_t i = first; i < lines.size(); ++i, ++row)
        c.text(x + 2, row, lines[i].text,
               lines[i].level == engine::LogLevel::Error ? Style::Warning : Style::Label, w - 4);
}

void TerminalGame::paintHelp(PaintContext& ctx, int x, int y, int w, int h) {
    // Each line fits the box of an 80-column terminal.
    static constexpr const char* kLines[] = {
        "Buttons: press the key shown beside a button, or click it.",
        "  Enter goes forward, Esc back; < and > (Left/Right) browse the garage.",
        "  Levels: type the number (taken after a second, or with Enter).",
        "Driving (keys follow the control scheme chosen in the level):",
        "  Buttons: Left/Right steer while held, Up gas, Down brake and reverse.",
        "  Tilt: Left/Right tilt the phone a step at a time; it stays tilted.",
        "  Steering wheel: Left/Right turn the wheel; it centres itself slowly.",
        "  e engine, b seat belt, p or Esc pause and resume, c camera, d dashboard.",
        "Map (seen from above): = bus, its nose ^ > v < / \\ the way it faces",
        "  # obstacle (a hit)  % finish line  ? cut-scene trigger  ! animation trigger",
        "  @ walker  c car  T windmill  * blades  o cubes  A animated prop  + scenery",
        "  X kerb or wall  : road edge  | lane mark  \" grass (. at night)  , rain",
        "Ads: x or Esc closes a full-screen ad; r earns a rewarded ad's reward.",
        "F2 debug log   F3 app to the background and back   F4 network off and on",
        "F10 leave the game (progress is saved as you play)",
        "",
        "Esc or Enter closes this help.",
    };
    const int bw = std::min(w - 4, 86), bh = static_cast<int>(std::size(kLines)) + 4;
    const int bx = x + (w - bw) / 2, by = y + std::max(0, (h - bh) / 2);
    ctx.canvas.box(bx, by, bw, bh, Style::Title, "Help");
    for (size_t i = 0; i < std::size(kLines); ++i)
        ctx.canvas.text(bx + 2, by + 2 + static_cast<int>(i), kLines[i], Style::Label, bw - 4);
}

void TerminalGame::paintBackground(PaintContext& ctx, int x, int y, int w, int h) {
    const int bw = 50, bh = 5;
    // Cannot go negative, as paint() gets here only with at least 80 columns and 24 rows.
    const int bx = x + (w - bw) / 2, by = y + (h - bh) / 2;
    ctx.canvas.box(bx, by, bw, bh, Style::Warning, "In the background");
    ctx.canvas.centred(bx, by + 2, bw, "The app is behind another one. F3 brings it back.", Style::Label);
}

// The save's troubles stay on screen until the player opens the log, where the whole story is; that
// progress is not being saved stays for as long as any change waits for its write, whatever the player opens.
int TerminalGame::paintNotices(PaintContext& ctx, int x, int bottom, int w) {
    const size_t pending = game_.engine().pendingWrites();
    if (pending == 0 && pendingShown_ > 0) {
        notices_.push_back("Progress is saved again: every change has reached the save file.");
        while (notices_.size() > 3) notices_.erase(notices_.begin());
    }
    pendingShown_ = pending;
    std::vector<std::string> rows;
    for (const auto& notice : notices_)
        for (auto& part : wrap("! " + notice, w - 2)) rows.push_back(std::move(part));
    if (!notices_.empty()) rows.push_back("(F2 shows the log and hides this)");
    // Last, so it is never the one cut off.
    if (pending > 0)
        for (auto& part :
             wrap("! Progress is not being saved: " + std::to_string(pending) +
                      (pending == 1 ? " change waits" : " changes wait") +
                      " to be written to the save file, tried again every few seconds (F2: why).",
                  w - 2))
            rows.push_back(std::move(part));
    if (rows.empty()) return 0;
    const int count = std::min(static_cast<int>(rows.size()), 8);
    for (int i = 0; i < count; ++i)
        ctx.canvas.text(x + 1, bottom - count + 1 + i, rows[rows.size() - static_cast<size_t>(count - i)],
                        Style::Warning, w - 2);
    return count;
}

// The newest toast is on the lowest row and older ones stack above it, four at most; the rest stay
// in the queue until they expire.
void TerminalGame::paintToasts(PaintContext& ctx, int x, int y, int w) {
    int row = y;
    for (auto it = toasts_.rbegin(); it != toasts_.rend() && row > y - 4; ++it, --row) {
        std::string text = " " + it->text + " ";
        const int tw = std::min(static_cast<int>(text.size()), w - 2);
        ctx.canvas.text(x + (w - tw) / 2, row, text, Style::Toast, tw);
    }
}

}  // namespace terminal
