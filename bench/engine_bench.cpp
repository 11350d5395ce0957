// What the engine itself costs a frame: dispatching update() to many components, delayed calls and timed
// sequences, each beside the bare work it wraps. Store reads and writes are in store_bench.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/scene.h"
#include "platform/engine/sequence.h"

// The baseline: the same body behind a plain virtual call, with nothing of the engine around it. An open
// hierarchy, objects made where the compiler cannot see their type, and no speculative devirtualisation
// for this file (bench/CMakeLists.txt): the call stays a real indirect call, as the engine's is.
namespace bench {
class BareBase {
public:
    virtual ~BareBase() = default;
    virtual void update() = 0;
};
class BareTicker : public BareBase {
public:
    void update() override { ++ticks; }
    uint64_t ticks = 0;
};
[[gnu::noinline]] std::unique_ptr<BareBase> makeBare() { return std::make_unique<BareTicker>(); }
}  // namespace bench

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kComponents = 1000;
constexpr int kCalls = 10'000;
constexpr int kSequences = 10'000;

// The least a per-frame component can do: touch its own state, so the call cannot be dropped.
class Ticker : public engine::Component {
public:
    void update() override { ++ticks; }
    uint64_t ticks = 0;
};

// Schedules and counts delayed calls; runs sequences that wake every frame or after a game-time wait.
class Caller : public engine::Component {
public:
    void fire() { ++fired; }
    engine::Sequence everyFrame() {
        for (;;) {
            ++resumed;
            co_await engine::nextFrame();
        }
    }
    engine::Sequence everyWait() {
        for (;;) {
            ++resumed;
            co_await engine::waitSeconds(kStep / 2);
        }
    }
    uint64_t fired = 0;
    uint64_t resumed = 0;
};

// An engine with one scene "Bench" built by `build`, loaded and through its first frame (everything started).
std::unique_ptr<engine::Engine> engineWith(const std::function<void(engine::Scene&)>& build) {
    auto e = std::make_unique<engine::Engine>(std::make_unique<engine::MemoryStore>());
    e->scenes().registerScene("Bench", build);
    e->scenes().loadImmediately("Bench");
    e->tick(kStep);
    return e;
}

// N root objects, each with one component whose update() increments a counter.
void BM_EngineTick_Components(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::vector<engine::Ref<Ticker>> tickers;
    auto e = engineWith([&](engine::Scene& s) {
        for (int i = 0; i < n; ++i) tickers.push_back(s.root("ticker")->addComponent<Ticker>());
    });
    for (auto _ : state) e->tick(kStep);
    benchmark::DoNotOptimize(tickers.front()->ticks);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same call on N heap objects, nothing of the engine around it.
void BM_BareVirtualLoop(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<bench::BareBase>> objects;
    for (int i = 0; i < n; ++i) objects.push_back(bench::makeBare());
    for (auto _ : state) {
        for (auto& o : objects) o->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The engine's frame with nothing in it: the fixed part of BM_EngineTick_Components.
void BM_EngineTick_Empty(benchmark::State& state) {
    auto e = engineWith([](engine::Scene&) {});
    for (auto _ : state) e->tick(kStep);
}

// 10,000 calls scheduled with delays spread over one second of game time, then frames until all fired.
// Per call: the schedule, its share of the heap, the dispatch. The frames themselves are nearly empty.
void BM_DelayedCall_ScheduleAndFire(benchmark::State& state) {
    engine::Ref<Caller> caller;
    auto e = engineWith([&](engine::Scene& s) { caller = s.root("caller")->addComponent<Caller>(); });
    Caller& c = *caller;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> delay(0.0f, 1.0f);
    std::vector<float> delays(kCalls);
    for (auto& d : delays) d = delay(rng);
    for (auto _ : state) {
        const uint64_t target = c.fired + kCalls;
        for (float d : delays) c.invoke(&Caller::fire, d, "fire");
        while (c.fired < target) e->tick(kStep);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same with every delay 0: all 10,000 fall due in the next frame.
void BM_DelayedCall_ScheduleAndFire_SameFrame(benchmark::State& state) {
    engine::Ref<Caller> caller;
    auto e = engineWith([&](engine::Scene& s) { caller = s.root("caller")->addComponent<Caller>(); });
    Caller& c = *caller;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) c.invoke(&Caller::fire, 0.0f, "fire");
        e->tick(kStep);
    }
    if (c.fired != static_cast<uint64_t>(state.iterations()) * kCalls) state.SkipWithError("calls were lost");
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 running sequences; each frame resumes every one of them once.
void sequencesBench(benchmark::State& state, bool timed) {
    engine::Ref<Caller> caller;
    auto e = engineWith([&](engine::Scene& s) { caller = s.root("caller")->addComponent<Caller>(); });
    Caller& c = *caller;
    for (int i = 0; i < kSequences; ++i) c.startSequence(timed ? c.everyWait() : c.everyFrame(), "seq");
    e->tick(kStep);
    const uint64_t before = c.resumed;
    for (auto _ : state) e->tick(kStep);
    if (c.resumed - before != static_cast<uint64_t>(state.iterations()) * kSequences)
        state.SkipWithError("not every sequence resumed every frame");
    state.SetItemsProcessed(state.iterations() * kSequences);
    state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSequences,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Sequence_Resume_NextFrame(benchmark::State& state) { sequencesBench(state, false); }
void BM_Sequence_Resume_WaitSeconds(benchmark::State& state) { sequencesBench(state, true); }

// The bare work of a resume: a coroutine handle resumed in a loop, nothing around it.
struct BareCoroutine {
    struct promise_type {
        BareCoroutine get_return_object() {
            return BareCoroutine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};
BareCoroutine bareLoop(uint64_t& n) {
    for (;;) {
        ++n;
        co_await std::suspend_always{};
    }
}

void BM_BareCoroutineResume(benchmark::State& state) {
    uint64_t n = 0;
    std::vector<BareCoroutine> cos;
    for (int i = 0; i < kSequences; ++i) cos.push_back(bareLoop(n));
    for (auto _ : state)
        for (auto& co : cos) co.h.resume();
    benchmark::DoNotOptimize(n);
    for (auto& co : cos) co.h.destroy();
    state.SetItemsProcessed(state.iterations() * kSequences);
    state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSequences,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Medians over repetitions: the figures compared against goals are medians.
BENCHMARK(BM_BareVirtualLoop)->Arg(1000)->Arg(100'000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineTick_Components)->Arg(1000)->Arg(100'000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineTick_Empty)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DelayedCall_ScheduleAndFire)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelayedCall_ScheduleAndFire_SameFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCoroutineResume)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sequence_Resume_NextFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sequence_Resume_WaitSeconds)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Every benchmark runs with a second thread alive, as in the game (its analytics check runs on one): from
// the first thread on, libstdc++ makes every shared_ptr and weak_ptr count change a locked atomic.
int main(int argc, char** argv) {
    std::promise<void> done;
    std::thread parked([f = done.get_future()] { f.wait(); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    done.set_value();
    parked.join();
    return 0;
}
