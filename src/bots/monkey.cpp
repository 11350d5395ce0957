/*
 * Plays the game with seeded random input and checks its invariants. In each frame act() issues
 * commands through the runner, the runner ticks once, and checkFrame() tests the state that must
 * hold between frames. Store writes are checked separately, at the moment they happen, by a trace
 * listener. Everything the runner traces flows through a custom stream into a bounded list of
 * recent lines, which is attached to the first violation. The random draws come from one
 * generator, so their order is part of what a seed means.
 */
#include "bots/monkey.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ads/open_ad_manager.h"
#include "bots/progress.h"
#include "menu/main_menu_handler.h"
#include "platform/engine/button.h"
#include "platform/engine/debug.h"
#include "platform/engine/memory_store.h"

namespace bots {
namespace {

// Tags the level content uses, and near misses that must be ignored (tags compare exactly).
constexpr std::array<std::pair<const char*, int>, 7> kTags{{{"finishline", 4},
                                                            {"GameOver", 4},
                                                            {"Anim", 2},
                                                            {"Animate", 2},
                                                            {"Object_stop", 1},
                                                            {"FinishLine", 1},
                                                            {"gameover", 1}}};
constexpr std::array<int32_t, 3> kBusPrices{2000, 3000, 4000};  // buses 1 to 3 ("Player2" to "Player4")
// The buttons that move a player on through the menu to a level and through it; preferred half the time,
// so that a run reaches levels and completes some instead of wandering the menu's dialogs.
constexpr std::array<std::string_view, 18> kOnward{
    "CloseRewardPanel", "GetCoins",       "play",           "SelectFirst",       "selectTrain",
    "nextTrain",        "purchaseTrain",  "openModespanel", "SelectMode",        "openModeWeatherPanel",
    "Selectweather",    "openLevelPanel", "selectLevel",    "loadSelectedLevel", "StartEngine",
    "StartBus",         "OnNextClick",    "OnResumeClick"};
constexpr std::array<double, 5> kLatencies{0.0, 0.05, 0.2, 1.0, 5.0};

struct Pressable {
    std::string op;
    std::optional<int> arg;
};

// Walks the tree depth first and stops at an inactive object, which leaves out its whole subtree.
// Components that are not buttons give a null cast and are skipped.
void collectPressable(const engine::SceneObject& o, std::vector<Pressable>& out) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<const engine::Button*>(c.get()); b && b->pressable())
            out.push_back({b->op(), b->arg()});
    for (const auto& child : o.children()) collectPressable(*child, out);
}

}  // namespace

// Wraps one run for the terminal: the caller's own hook still runs first, then the progress
// display. Returns 1 and prints the recent trace when an invariant broke, else 0 with the totals.
int Monkey::play(Options options, std::ostream& out) {
    auto progress = Progress::onTerminal(options.frames, "frames");
    auto before = options.beforeFrame;
    options.beforeFrame = [&progress, before](app::GameApp& game, uint64_t frame) {
        if (before) before(game, frame);
        // Updating on every frame would cost needless terminal output, so the display moves once
        // per 1024 frames, starting with frame 0.
        if (frame % 1024 == 0) progress.update(frame);
    };
    Monkey monkey(options);
    auto violation = monkey.run();
    progress.finish();
    const Stats& s = monkey.stats();
    if (violation) {
        out << "monkey: seed " << options.seed << ": invariant broken at frame " << violation->frame << ": "
            << violation->invariant << "\nlast trace lines:\n";
        for (const auto& line : violation->trace) out << line << "\n";
        out.flush();
        return 1;
    }
    out << "monkey: seed " << options.seed << ", " << s.frames << " frames, " << s.presses << " presses ("
        << s.pressesTaken << " taken), " << s.contacts << " contacts, " << s.levelsEntered
        << " levels entered, " << s.levelsCompleted << " completed, " << s.levelsFailed << " failed, "
        << s.busesBought << " buses bought, " << s.adsClosed << " ads closed; LevelPlayed "
        << monkey.stored("LevelPlayed") << ", coins " << monkey.stored("coin_collect")
        << "; every invariant held\n";
    out.flush();
    return 0;
}

Monkey::Monkey(Options options)
    : options_(options), rng_(options.seed), game_(std::make_unique<engine::MemoryStore>()) {
    // The runner's trace (every line `busgame script` would print) goes into the ring of recent lines.
    sink_ = fopencookie(this, "w", cookie_io_functions_t{nullptr, &Monkey::cookieWrite, nullptr, nullptr});
    // Without buffering, each write reaches cookieWrite at once. Otherwise the latest lines could
    // still sit in the stream's buffer when a violation copies the list.
    if (sink_) std::setvbuf(sink_, nullptr, _IONBF, 0);
    // If the stream could not be created, writer and runner fall back to stderr, and the list of
    // recent lines stays empty.
    writer_ = std::make_unique<runner::TraceWriter>(game_.engine(), sink_ ? sink_ : stderr);
    runner_ = std::make_unique<runner::Runner>(game_, sink_ ? sink_ : stderr,
                                               runner::Runner::Options{options_.fps, {}});
    // Runs inside the game's own calls, so store writes are judged in the order they happen. The
    // rfind with position 0 is a prefix test: any analytics event whose name begins with LevelFail
    // counts as a failed level.
    game_.engine().trace().listen([this](std::string_view kind, const nlohmann::json& f) {
        if (kind == "store") {
            onStoreWrite(f.at("key").get<std::string>(), f.at("value").get<int32_t>());
        } else if (kind == "press" && f.value("ok", false)) {
            ++stats_.pressesTaken;
        } else if (kind == "analytics" && f.value("event", "").rfind("LevelFail", 0) == 0) {
            ++stats_.levelsFailed;
        } else if (kind == "scene") {
            const auto name = f.value("name", "");
            // Both spellings occur as scene names, and entering either counts as entering a level.
            if (name == "GamePlay" || name == "Gameplay") ++stats_.levelsEntered;
        }
    });
}

// The runner and the writer were given the stream, so they go before it is closed. Closing happens
// here in the body, while the members that cookieWrite uses still exist.
Monkey::~Monkey() {
    runner_.reset();
    writer_.reset();
    if (sink_) std::fclose(sink_);
}

// The stream delivers arbitrary pieces, not lines. With "ab" newline "cd", the line "ab" is kept
// and "cd" waits in partial_ for the rest.
ssize_t Monkey::cookieWrite(void* self, const char* data, size_t size) {
    auto& m = *static_cast<Monkey*>(self);
    m.partial_.append(data, size);
    for (size_t nl; (nl = m.partial_.find('\n')) != std::string::npos;) {
        m.keepLine(m.partial_.substr(0, nl));
        m.partial_.erase(0, nl + 1);
    }
    // Reports all bytes as written, since a smaller number would count as a write error on the
    // stream.
    return static_cast<ssize_t>(size);
}

void Monkey::keepLine(std::string line) {
    lines_.push_back(std::move(line));
    while (lines_.size() > options_.keepLines) lines_.pop_front();
}

// Adds the action name to a copy of the fields and writes it as a trace line of its own, so the
// monkey's choices appear among the game's events.
void Monkey::note(std::string_view what, const nlohmann::json& fields) {
    nlohmann::json f = fields;
    f["action"] = what;
    writer_->write("monkey", f);
}

// The draw lies from 0 up to but not including 1, so 0 never succeeds and 1 always does. Each call
// uses up a random number; adding, removing or moving one changes what every seed plays.
bool Monkey::chance(double p) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

int32_t Monkey::stored(std::string_view key) {
    return game_.engine().store().getInt(key);
}

void Monkey::fail(std::string invariant) {
    if (violation_) return;  // the first one is the one that matters
    violation_ = Violation{playing_, std::move(invariant), {}};
}

// Stops after the frame in which the first invariant broke, or when all frames are played. A
// violation during boot means that no frame is played.
std::optional<Monkey::Violation> Monkey::run() {
    engine::ScopedLogSink sink([this](engine::LogLevel level, std::string_view text) {
        writer_->write("log",
                       {{"level", level == engine::LogLevel::Error ? "error" : "info"}, {"text", text}});
    });
    game_.boot();
    for (uint64_t i = 0; i < options_.frames && !violation_; ++i) {
        // The frame about to be played, which fail() stamps on a violation. It is set before
        // act(), because a command can already cause a store write.
        playing_ = game_.engine().frame() + 1;
        if (options_.beforeFrame) options_.beforeFrame(game_, game_.engine().frame());
        act();
        runner_->execute(runner::cmd::Frames{1});
        ++stats_.frames;
        checkFrame();
    }
    // Copied only now, so the trace also holds the lines written after the violation in the same
    // frame.
    if (violation_) violation_->trace.assign(lines_.begin(), lines_.end());
    return violation_;
}

void Monkey::act() {
    auto& ads = game_.ads();
    const int64_t frame = static_cast<int64_t>(game_.engine().frame());

    // The person at the screen: closes a full-screen ad after a moment, sometimes earns the reward first.
    if (auto on = ads.onScreen()) {
        // The reward comes before the close, because closing takes the ad off the screen. With a
        // chance of 0.05 per frame, an ad stays up for 20 frames on average.
        if (*on == adsdk::Format::Rewarded && chance(0.1)) runner_->execute(runner::cmd::AdReward{});
        if (chance(0.05)) {
            note("ad close", {{"format", adsdk::traceName(*on)}});
            runner_->execute(runner::cmd::AdClose{});
            ++stats_.adsClosed;
        }
    }
    // A negative foregroundAt_ means the app is in front; otherwise it is the frame to return at.
    // Leaving at frame 1000 brings the app back between frames 1001 and 1180. The else keeps it
    // from leaving again in the very frame it returns.
    if (foregroundAt_ >= 0 && frame >= foregroundAt_) {
        foregroundAt_ = -1;
        runner_->execute(runner::cmd::AppState{false});
    } else if (foregroundAt_ < 0 && chance(1.0 / 3000)) {
        foregroundAt_ = frame + std::uniform_int_distribution<int>(1, 180)(rng_);
        note("background", {{"until", foregroundAt_}});
        runner_->execute(runner::cmd::AppState{true});
    }

    // The world around the game.
    if (chance(1.0 / 3000)) {
        network_ = !network_;
        note("network", {{"on", network_}});
        runner_->execute(runner::cmd::Network{network_});
    }
    if (chance(1.0 / 3000)) {
        fill_ = !fill_;
        note("ads fill", {{"on", fill_}});
        runner_->execute(runner::cmd::AdsFill{fill_});
    }
    if (chance(1.0 / 3000)) {
        double latency = kLatencies.at(std::uniform_int_distribution<size_t>(0, kLatencies.size() - 1)(rng_));
        note("ads delay", {{"seconds", latency}});
        runner_->execute(runner::cmd::AdsDelay{latency});
    }
    if (chance(1.0 / 6000)) {
        presentOk_ = !presentOk_;
        note("ads present", {{"ok", presentOk_}});
        runner_->execute(runner::cmd::AdsPresent{presentOk_});
    }

    // The player.
    if (chance(1.0 / 15)) pressSomething();
    if (chance(1.0 / 240)) {
        // Picks a tag in proportion to its weight. The weights add up to 15, so the draw is 0 to
        // 14. A draw of 9 passes finishline (5 left) and GameOver (1 left) and lands on Anim,
        // because 1 is below its weight of 2.
        int total = 0;
        for (const auto& [tag, weight] : kTags) total += weight;
        int pick = std::uniform_int_distribution<int>(0, total - 1)(rng_);
        for (const auto& [tag, weight] : kTags) {
            if (pick < weight) {
                runner_->execute(runner::cmd::Contact{tag});
                ++stats_.contacts;
                break;
            }
            pick -= weight;
        }
    }
    if (chance(1.0 / 120)) {
        std::uniform_int_distribution<int> step(-4, 4);
        // Whole steps divided by 4 give nine values from -1 to 1, all exact in binary, so they
        // read back unchanged from the trace. Throttle is drawn before steering.
        double throttle = step(rng_) / 4.0, steer = step(rng_) / 4.0;
        note("drive", {{"throttle", throttle}, {"steer", steer}});
        runner_->execute(runner::cmd::Drive{throttle, steer});
    }
}

void Monkey::pressSomething() {
    std::vector<Pressable> can;
    game_.engine().scenes().forEachRoot([&](engine::SceneObject& root) { collectPressable(root, can); });
    if (can.empty()) return;
    std::vector<Pressable> onward;
    for (const auto& p : can)
        if (std::find(kOnward.begin(), kOnward.end(), p.op) != kOnward.end()) onward.push_back(p);
    // The coin is tossed only when an onward button exists. The full list contains those buttons
    // too, so their share is above half: with 2 of 10 buttons onward it is 0.5 plus 0.5 times 0.2,
    // or 0.6.
    const auto& from = !onward.empty() && chance(0.5) ? onward : can;
    const auto& p = from.at(std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng_));
    // Counts the attempt. Whether a button took the press is counted separately, from the trace
    // event.
    ++stats_.presses;
    runner_->execute(runner::cmd::Press{p.op, p.arg ? std::optional<int32_t>(*p.arg) : std::nullopt});
}

// Checked at each write, in the order they happen, so a bad step is caught even when a later write in the
// same frame would hide it.
void Monkey::onStoreWrite(const std::string& key, int32_t value) {
    auto it = last_.find(key);
    // A key not written before counts as 0, which fits the empty store that each run starts with.
    const int32_t before = it == last_.end() ? 0 : it->second;
    last_[key] = value;
    const std::string seen = " (" + key + " " + std::to_string(before) + " -> " + std::to_string(value) + ")";

    if (key == "coin_collect") {
        // Widened to 64 bits so that the subtraction cannot overflow for extreme values.
        const int64_t delta = static_cast<int64_t>(value) - before;
        if (value < 0) fail("coins never negative" + seen);
        if (delta == 300) ++stats_.levelsCompleted;
        // Remembers the amount spent, for the purchase check below. A balance going from 2300 to
        // 300 leaves a payment of 2000.
        if (delta < 0) paidThisFrame_.push_back(static_cast<int32_t>(-delta));
        // A write that leaves the balance unchanged also fails, since a difference of 0 is none of
        // the allowed steps.
        if (delta != 300 && delta != 150 &&
            std::find(kBusPrices.begin(), kBusPrices.end(), -delta) == kBusPrices.end())
            fail("coins change only by +300, +150 or minus a bus price" + seen);
    } else if (key == "LevelPlayed") {
        const int count = game::MainMenuHandler::levelCount();
        // Writing the same progress again is accepted; only a lower value breaks the rule.
        if (value < before) fail("LevelPlayed never falls" + seen);
        if (value > count - 1)
            fail("LevelPlayed at most the menu's level count minus one, " + std::to_string(count - 1) + seen);
    } else {
        for (size_t bus = 0; bus < kBusPrices.size(); ++bus) {
            // The first paid bus has index 0 and the key Player2. Only a change to 1 counts as a
            // purchase; writing 1 over 1 needs no payment.
            if (key != "Player" + std::to_string(bus + 2) || value != 1 || before == 1) continue;
            // The coins must be written before the ownership flag, because the payment has to be
            // on the list by the time this write arrives.
            auto paid = std::find(paidThisFrame_.begin(), paidThisFrame_.end(), kBusPrices[bus]);
            if (paid == paidThisFrame_.end()) {
                fail("a bus is bought only with its price paid in the same frame" + seen);
            } else {
                // Each payment is used up by one purchase, so a single price cannot cover two
                // buses.
                paidThisFrame_.erase(paid);
                ++stats_.busesBought;
            }
        }
    }
}

void Monkey::checkFrame() {
    // Payments do not carry over: a bus marked as owned in a later frame would find no matching
    // price.
    paidThisFrame_.clear();
    auto& e = game_.engine();
    if (stored("coin_collect") < 0) fail("coins never negative");

    const auto& store = e.store();
    // Tested only once one of the three keys exists, because in an empty store all of them read as
    // 0 and the sum could not be 1.
    if (store.hasKey("btns") || store.hasKey("tilt") || store.hasKey("steering")) {
        const int ones = (stored("btns") == 1) + (stored("tilt") == 1) + (stored("steering") == 1);
        if (ones != 1)
            fail("exactly one of btns, tilt, steering is 1 (btns " + std::to_string(stored("btns")) +
                 ", tilt " + std::to_string(stored("tilt")) + ", steering " +
                 std::to_string(stored("steering")) + ")");
    }

    if (e.timeScale() == 0.0f) {
        const auto on = game_.ads().onScreen();
        const auto* manager = game::OpenAdManager::instance.getOrNull();
        // With no ad on screen the optional is empty and the comparison is false, so a frozen
        // clock without an ad fails too. An app-open ad alone is not enough: the manager must be
        // alive and marked as showing.
        if (!(on == adsdk::Format::AppOpen && manager && manager->isShowingAd))
            fail(
                std::string("time scale 0 only while OpenAdManager's app-open ad is on screen (on screen: ") +
                (on ? std::string(adsdk::traceName(*on)) : "none") + ", OpenAdManager " +
                (manager ? (manager->isShowingAd ? "showing" : "not showing") : "gone") + ")");
    }

    if (e.dispatcher().failures() != 0)
        fail("no failure reaches the engine's dispatcher: " + e.dispatcher().lastFailure());
}

}  // namespace bots
