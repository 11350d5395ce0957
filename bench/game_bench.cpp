// What the game costs: the whole campaign played headless, the level scene's frame beside the bare work of
// its components, heap allocations in a steady-state frame, and the resident memory of one level run.
//
// `game_bench --level-run-rss [COPIES]` plays one level (splash, menu, level 1 to its complete menu, its
// scenery copied COPIES times) in a fresh process and prints its peak resident set in KiB;
// BM_LevelRun_PeakRss runs that in a child process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_app.h"
#include "level/level_manager.h"
#include "level/main_manager.h"
#include "level/player_collision.h"
#include "platform/engine/box_collider.h"
#include "platform/engine/component.h"
#include "platform/engine/memory_store.h"
#include "platform/vehicle/car_controller.h"
#include "scenes/driving_rig.h"
#include "scenes/level_plan.h"
#include "view/frame.h"
#include "view/frame_builder.h"

// ---- every heap allocation of the program is counted -------------------------------------------------
namespace {
std::atomic<uint64_t> allocations{0};

void* counted(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* countedAligned(std::size_t n, std::align_val_t a) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kLevels = 50;

// Plays the game as a quick player would: presses a button as soon as it takes the press, closes every
// full-screen ad the moment it is on screen, and ends a level by touching its finish line.
class Player {
public:
    Player() : game_(std::make_unique<engine::MemoryStore>()) {
        game_.engine().input().onResult([this](const engine::InputQueue::Press&, bool ok) { pressed_ = ok; });
        game_.boot();
    }

    app::GameApp& game() { return game_; }
    engine::Engine& engine() { return game_.engine(); }

    void frame() {
        if (game_.ads().onScreen()) game_.ads().closeTop();
        game_.tick(kStep);
        ++frames_;
    }
    /// Frames until `done` holds; false after `limit` frames.
    bool until(const std::function<bool()>& done, int limit = 60 * 60) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    /// Presses until a button takes it (one try a frame).
    bool press(const std::string& op, std::optional<int> arg = std::nullopt, int limit = 60 * 60) {
        for (int i = 0; i < limit; ++i) {
            pressed_ = false;
            if (game_.ads().onScreen()) game_.ads().closeTop();
            engine().input().press(op, arg);
            frame();
            if (pressed_) return true;
        }
        return false;
    }
    /// The bus's trigger meets the level's finish line in the next physics step.
    bool touchFinishLine() {
        auto* collision = game::PlayerCollision::instance.getOrNull();
        if (!collision) return false;
        auto trigger = collision->Bus_Body_Trigger;
        auto finish = engine().scenes().findActiveWithTag("finishline");
        if (!trigger || !finish) return false;
        auto a = trigger->getComponent<engine::BoxCollider>();
        auto b = finish->getComponent<engine::BoxCollider>();
        if (!a || !b) return false;
        engine().physics().injectContact(a, b);
        return true;
    }
    [[nodiscard]] bool inMenu() { return engine().scenes().activeName() == "MainMenu"; }
    /// The level scene of level n is live and has run its set-up.
    [[nodiscard]] bool inLevel(int n) {
        auto* m = game::MainManager::instance.getOrNull();
        return m && m->hasStarted() && m->levelNumber == n;
    }
    [[nodiscard]] bool completeMenuOpen() {
        auto* m = game::MainManager::instance.getOrNull();
        return m && m->levelCompleteMenu && m->levelCompleteMenu->activeInHierarchy();
    }

    /// From the splash through the menu screens to the start of level 1.
    bool menuToFirstLevel() {
        return until([&] { return inMenu(); }) && press("CloseRewardPanel") && press("play") &&
               press("SelectFirst") && press("selectTrain") && press("openModespanel") && press("SelectMode") &&
               press("openModeWeatherPanel") && press("Selectweather") && press("openLevelPanel") &&
               press("selectLevel", 1) && press("loadSelectedLevel") && until([&] { return inLevel(1); });
    }
    /// Level n from its start to its complete menu.
    bool playLevel(int n) {
        return until([&] { return inLevel(n); }) && press("StartEngine") && press("StartBus") && touchFinishLine() &&
               until([&] { return completeMenuOpen(); });
    }
    /// All 50 levels, then home to the menu.
    bool campaign() {
        if (!menuToFirstLevel()) return false;
        for (int n = 1; n <= kLevels; ++n) {
            if (!playLevel(n)) return false;
            if (!press(n < kLevels ? "OnNextClick" : "OnHomeClick")) return false;
        }
        return until([&] { return inMenu(); });
    }

    [[nodiscard]] uint64_t frames() const { return frames_; }

private:
    app::GameApp game_;
    bool pressed_ = false;
    uint64_t frames_ = 0;
};

// ---- the campaign ---------------------------------------------------------------------------------------

void BM_Campaign_50Levels(benchmark::State& state) {
    double simulated = 0.0;
    for (auto _ : state) {
        Player player;
        if (!player.campaign()) {
            state.SkipWithError("the campaign did not reach the end");
            return;
        }
        auto& e = player.engine();
        if (e.getInt("LevelPlayed") != kLevels - 1 || e.getInt("coin_collect") != 300 * kLevels) {
            state.SkipWithError("the campaign ended with unexpected progress or coins");
            return;
        }
        simulated += e.realtimeSinceStartup();
    }
    // Simulated seconds (frames x 1/60 s) per CPU second of the benchmark.
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}

// ---- the level scene's steady-state frame ---------------------------------------------------------------

// Level 1, engine on, seat belt fastened, standing at the start point, everything scheduled at scene start
// done (ten seconds in).
std::unique_ptr<Player> steadyLevel() {
    auto p = std::make_unique<Player>();
    if (!p->menuToFirstLevel() || !p->press("StartEngine") || !p->press("StartBus")) return nullptr;
    for (int i = 0; i < 600; ++i) p->frame();
    return p;
}

// Every component of the scene, active or not: what the engine's frame walks.
void collectAll(const engine::SceneObject& o, size_t& count) {
    count += o.components().size();
    for (const auto& child : o.children()) collectAll(*child, count);
}

// Every object of the scene, active or not.
void countObjects(const engine::SceneObject& o, size_t& count) {
    ++count;
    for (const auto& child : o.children()) countObjects(*child, count);
}

// Every started component of an object active in the hierarchy, in scene order: what update() reaches.
void collectUpdating(const engine::SceneObject& o, std::vector<engine::Component*>& out) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
        if (c->hasStarted()) out.push_back(c.get());
    for (const auto& child : o.children()) collectUpdating(*child, out);
}

void BM_LevelFrame(benchmark::State& state) {
    auto p = steadyLevel();
    if (!p) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    for (auto _ : state) p->game().tick(kStep);
    std::vector<engine::Component*> components;
    size_t all = 0;
    p->engine().scenes().forEachRoot([&](engine::SceneObject& r) {
        collectUpdating(r, components);
        collectAll(r, all);
    });
    state.counters["components"] = static_cast<double>(components.size());
    state.counters["components_in_scene"] = static_cast<double>(all);
    state.counters["colliders"] = static_cast<double>(p->engine().physics().colliderCount());
}

// The bare loop: update() of the same components, called directly, without the engine's frame around it.
void BM_LevelFrame_BareComponentLoop(benchmark::State& state) {
    auto p = steadyLevel();
    if (!p) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    std::vector<engine::Component*> components;
    p->engine().scenes().forEachRoot([&](engine::SceneObject& r) { collectUpdating(r, components); });
    for (auto _ : state)
        for (auto* c : components) c->update();
    state.counters["components"] = static_cast<double>(components.size());
}

// ---- the level frame as the world grows -----------------------------------------------------------------

// Copies level 1's scenery (walkers, movers, windmills, a stop crossing, cubes) `copies - 1` more times
// beside the road, half on each side, in rows of ten along it, each row 80 m further out: the level as it
// is, with `copies` times its scenery. The copies are far enough apart never to touch each other or the bus.
void addSceneryCopies(engine::Engine& e, int copies) {
    auto level = e.scenes().find("levels[0]");
    const float roadLength = scenes::planLevel(1).roadLength;
    for (int k = 1; k < copies; ++k) {
        const float side = k % 2 == 1 ? 1.0f : -1.0f;
        const int idx = (k - 1) / 2;
        auto holder = level->addChild("SceneryCopy[" + std::to_string(k) + "]");
        holder->setLocalPosition({side * 80.0f * static_cast<float>(1 + idx / 10), 0.0f,
                                  roadLength * static_cast<float>(idx % 10) / 10.0f});
        scenes::addLevelScenery(holder, 1, roadLength);
    }
}

// Level 1 standing as in BM_LevelFrame, with its scenery copied `copies` times, ten more seconds in.
std::unique_ptr<Player> steadySceneryLevel(int copies) {
    auto p = steadyLevel();
    if (!p) return nullptr;
    addSceneryCopies(p->engine(), copies);
    for (int i = 0; i < 600; ++i) p->frame();
    return p;
}

void BM_LevelFrame_Scenery(benchmark::State& state) {
    auto p = steadySceneryLevel(static_cast<int>(state.range(0)));
    if (!p) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    for (auto _ : state) p->game().tick(kStep);
    size_t all = 0, objects = 0;
    p->engine().scenes().forEachRoot([&](engine::SceneObject& r) {
        collectAll(r, all);
        countObjects(r, objects);
    });
    state.counters["components_in_scene"] = static_cast<double>(all);
    state.counters["objects_in_scene"] = static_cast<double>(objects);
    state.counters["colliders"] = static_cast<double>(p->engine().physics().colliderCount());
}

// The same frames timed one by one: the tail (a frame far slower than the others is a dropped frame).
void BM_LevelFrame_Scenery_EachTimed(benchmark::State& state) {
    auto p = steadySceneryLevel(static_cast<int>(state.range(0)));
    if (!p) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    std::vector<double> us;
    us.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        p->game().tick(kStep);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) {
        return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}

// What a front-end adds to each frame: the view of the level scene built from the engine, and its heap
// allocations once the buffers have grown (the view promises none).
void BM_ViewFrameBuild(benchmark::State& state) {
    auto p = steadyLevel();
    if (!p) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    view::FrameBuilder builder;
    view::Frame frame;
    builder.build(p->engine(), p->game().ads(), frame);
    builder.build(p->engine(), p->game().ads(), frame);
    uint64_t builds = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        builder.build(p->engine(), p->game().ads(), frame);
        ++builds;
    }
    const uint64_t counted = allocations.load() - before;
    state.counters["allocs_per_build"] =
        static_cast<double>(counted) / static_cast<double>(builds ? builds : 1);
    state.counters["buttons"] = static_cast<double>(frame.buttons.size());
    state.counters["world_objects"] = static_cast<double>(frame.world.size());
}

// ---- heap allocations per steady-state frame ------------------------------------------------------------

void allocationsPerFrame(benchmark::State& state, float throttle) {
    auto p = steadyLevel();
    auto* lm = game::LevelManager::instance.getOrNull();
    if (!p || !lm || !lm->player) {
        state.SkipWithError("level 1 did not start");
        return;
    }
    engine::SceneObject& bus = *lm->player;
    auto car = bus.getComponent<vehicle::CarController>();
    const glm::vec3 from = bus.position();
    const auto writesBefore = p->engine().store().all();
    uint64_t frames = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        if (car) car->setInput(throttle, 0.0f);
        p->game().tick(kStep);
        ++frames;
    }
    const uint64_t counted = allocations.load() - before;
    // Steady means nothing happened: no key written, no outcome menu.
    if (p->engine().store().all() != writesBefore || p->completeMenuOpen())
        state.SkipWithError("something happened in the measured frames; they were not steady");
    state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(frames ? frames : 1);
    state.counters["moved_m"] = static_cast<double>(glm::length(bus.position() - from));
}

void BM_LevelFrame_Allocations_Standing(benchmark::State& state) { allocationsPerFrame(state, 0.0f); }
void BM_LevelFrame_Allocations_Driving(benchmark::State& state) { allocationsPerFrame(state, 0.5f); }

// ---- peak resident memory of one level run --------------------------------------------------------------

int levelRunRss(int copies) {
    Player p;
    if (!p.menuToFirstLevel()) return 1;
    if (copies > 1) addSceneryCopies(p.engine(), copies);
    if (!p.playLevel(1)) return 1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

std::string selfPath;

// Runs `game_bench --level-run-rss COPIES` in a fresh process, so nothing of this process counts.
void BM_LevelRun_PeakRss(benchmark::State& state) {
    const std::string copies = std::to_string(state.range(0));
    long kib = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        pid_t child = fork();
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(selfPath.c_str(), selfPath.c_str(), "--level-run-rss", copies.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char buf[64] = {};
        ssize_t n = read(out[0], buf, sizeof buf - 1);
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the level run failed");
            return;
        }
        kib = std::strtol(buf, nullptr, 10);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(kib) / 1024.0;
}

BENCHMARK(BM_Campaign_50Levels)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LevelFrame)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LevelFrame_BareComponentLoop)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewFrameBuild)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LevelFrame_Scenery)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
// 100,000 frames each (about 28 minutes of play).
BENCHMARK(BM_LevelFrame_Scenery_EachTimed)
    ->Arg(1)
    ->Arg(100)
    ->Iterations(100'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrame_Allocations_Standing)->Iterations(10'000);
// Two seconds of driving from the start point: long enough to be steady, too short to reach anything.
BENCHMARK(BM_LevelFrame_Allocations_Driving)->Iterations(120);
// Level 1 as it is, and with its scenery copied 100 times.
BENCHMARK(BM_LevelRun_PeakRss)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--level-run-rss") == 0)
        return levelRunRss(argc >= 3 ? std::atoi(argv[2]) : 1);
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    selfPath = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
