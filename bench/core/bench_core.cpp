// Frame dispatch, event raise and text formatting costs, with the heap allocations of a steady frame.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/AllocCounter.h"
#include "engine/core/Format.h"
#include "engine/core/World.h"

namespace {

struct Empty final : Engine::Behaviour {
    void Update() override {}
};

void BM_FrameOf10000EmptyBehaviours(benchmark::State& state) {
    Engine::World world;
    for (int i = 0; i < 10000; ++i) world.CreateObject("b").AddComponent<Empty>();
    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);  // starts done, lists compacted
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(frames);
    // Seconds per behaviour per frame (printed with an SI suffix: "2.5n" is 2.5 ns).
    state.counters["time_per_behaviour"] = benchmark::Counter(
        static_cast<double>(frames) * 10000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf10000EmptyBehaviours)->Unit(benchmark::kMicrosecond);

void BM_EventRaiseTo8Listeners(benchmark::State& state) {
    Engine::Event<float> event;
    float sink = 0.0f;
    for (int i = 0; i < 8; ++i) event.Subscribe([&sink](float v) { sink += v; });
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t raises = 0;
    for (auto _ : state) {
        event.Raise(1.0f);
        ++raises;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["allocs_per_raise"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(raises);
}
BENCHMARK(BM_EventRaiseTo8Listeners);

// A progress label rewritten every frame into a text that is kept between frames.
void BM_FormatPercentOfFloatIntoKeptText(benchmark::State& state) {
    std::string label;
    label.reserve(32);
    float percent = 0.0f;
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t calls = 0;
    for (auto _ : state) {
        label.clear();
        Engine::FormatTo(label, "{0:f1}%", percent);
        benchmark::DoNotOptimize(label.data());
        percent = percent < 100.0f ? percent + 0.37f : 0.0f;
        ++calls;
    }
    state.counters["allocs_per_format"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(calls);
}
BENCHMARK(BM_FormatPercentOfFloatIntoKeptText);

// A debug line with two shortest-text floats, returned as a new string (as a log call would).
void BM_FormatTwoDefaultFloats(benchmark::State& state) {
    float health = 100.0f;
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t calls = 0;
    for (auto _ : state) {
        std::string line = Engine::Format("health: {0}; damage: {1}", health, 12.5f);
        benchmark::DoNotOptimize(line.data());
        health = health > 0.0f ? health - 0.37f : 100.0f;
        ++calls;
    }
    state.counters["allocs_per_format"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(calls);
}
BENCHMARK(BM_FormatTwoDefaultFloats);

}  // namespace

BENCHMARK_MAIN();
