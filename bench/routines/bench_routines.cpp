// Routine and tween costs per frame, with the heap allocations of a steady frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AllocCounter.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/tween/TweenRunner.h"

namespace {

// Measures what many routines and tweens cost per world step, and how many heap allocations a step
// makes once things have settled. Each benchmark fills a fresh world with its load, reserving room
// in the scheduler or tween runner first, and passes it to MeasureFrames, which warms the world up
// and then times single steps. Routines are spread over a small set of owner components, while
// tweens belong to the world or to a transform. The counters and values that the callbacks write
// to are locals of the benchmark, so they must last through the final step.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCount = 10000;
constexpr int kOwners = 100;

// Has no behaviour of its own: it exists because StartRoutine needs a component to own the
// routine.
struct Owner final : Engine::Component {};

std::vector<Owner*> MakeOwners(Engine::World& world) {
    std::vector<Owner*> owners;
    for (int i = 0; i < kOwners; ++i) owners.push_back(&world.CreateObject("owner").AddComponent<Owner>());
    return owners;
}

// beforeEachFrame runs before every step, in the warm-up as well as in the timed loop, so the
// world settles under the same load that is measured. Its time and its allocations count towards
// the frame.
template <class Body>
void MeasureFrames(benchmark::State& state, Engine::World& world, Body&& beforeEachFrame) {
    for (int i = 0; i < 120; ++i) {  // two seconds: pools and lists at their steady size
        beforeEachFrame();
        world.Step(kFrame);
    }
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        beforeEachFrame();
        world.Step(kFrame);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(frames);
}

// Never ends by itself, so the number of live routines stays constant. It writes through a plain
// pointer each time it resumes.
Engine::Routine EveryFrame(int* counter) {
    for (;;) {
        co_await Engine::NextFrame{};
        ++*counter;
    }
}

void BM_10000RoutinesResumingEveryFrame(benchmark::State& state) {
    Engine::World world;
    world.Module<Engine::RoutineScheduler>().Reserve(kCount);
    std::vector<Owner*> owners = MakeOwners(world);
    int counter = 0;
    // Deals the routines out in turn: numbers 0, 100, 200 and so on go to owner 0, which gives
    // each owner 100.
    for (int i = 0; i < kCount; ++i) Engine::StartRoutine(*owners[i % kOwners], EveryFrame(&counter));
    MeasureFrames(state, world, [] {});
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_10000RoutinesResumingEveryFrame)->Unit(benchmark::kMicrosecond);

// The usual shape of game routines: timed waits of different lengths and conditions, most of them
// not due in a given frame.
Engine::Routine Mixed(int* counter, float seconds, const int* flag) {
    for (;;) {
        // The caller passes 0.05 to 0.54 seconds, so this wait spans from 3 to about 32 frames and
        // the routines drift out of step with one another.
        co_await Engine::WaitSeconds{seconds};
        ++*counter;
        co_await Engine::WaitSecondsRealtime{seconds * 0.5f};
        // Captures the pointer by value and reads the flag at each check. The benchmark leaves the
        // flag at 1, so the condition holds whenever it is tested.
        co_await Engine::WaitUntil{[flag] { return *flag != 0; }};
        ++*counter;
    }
}

void BM_10000RoutinesWaitingAndResuming(benchmark::State& state) {
    Engine::World world;
    world.Module<Engine::RoutineScheduler>().Reserve(kCount);
    std::vector<Owner*> owners = MakeOwners(world);
    int counter = 0;
    int flag = 1;
    for (int i = 0; i < kCount; ++i)
        Engine::StartRoutine(*owners[i % kOwners], Mixed(&counter, 0.05f + 0.01f * static_cast<float>(i % 50), &flag));
    MeasureFrames(state, world, [] {});
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_10000RoutinesWaitingAndResuming)->Unit(benchmark::kMicrosecond);

Engine::Routine Short(int* counter) {
    co_await Engine::NextFrame{};
    ++*counter;
}

// 1,000 routines started and 1,000 ended in every frame: their frames come from the pool.
void BM_1000RoutinesStartedAndEndedPerFrame(benchmark::State& state) {
    Engine::World world;
    // Twice the number started per frame, which leaves room for one batch to overlap the next.
    world.Module<Engine::RoutineScheduler>().Reserve(2000);
    std::vector<Owner*> owners = MakeOwners(world);
    int counter = 0;
    MeasureFrames(state, world, [&] {
        for (int i = 0; i < 1000; ++i) Engine::StartRoutine(*owners[i % kOwners], Short(&counter));
    });
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_1000RoutinesStartedAndEndedPerFrame)->Unit(benchmark::kMicrosecond);

// Kept tweens of different lengths, each going back and forth for ever through its callbacks.
void BM_10000TweensRunning(benchmark::State& state) {
    Engine::World world;
    world.Module<Engine::TweenRunner>().Reserve(kCount);
    std::vector<float> values(kCount, 0.0f);
    for (int i = 0; i < kCount; ++i) {
        // The vector has its full size from the start and is never resized, so these pointers into
        // it stay valid.
        float* value = &values[static_cast<std::size_t>(i)];
        Engine::TweenHandle t =
            Engine::Tweens::To(world, 0.0f, 1.0f, 0.25f + 0.01f * static_cast<float>(i % 50),
                               [value](float v) { *value = v; })
                .SetEase(static_cast<Engine::Ease>(i % 31))
                .SetAutoKill(false);
        // The handle is captured by value because t goes out of scope at the end of each pass.
        // With auto-kill off, the finished tween is still there to be turned round.
        t.OnCompleteForward([t] { t.PlayBackwards(); }).OnCompleteBackward([t] { t.PlayForward(); });
    }
    MeasureFrames(state, world, [] {});
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_10000TweensRunning)->Unit(benchmark::kMicrosecond);

// 10,000 transforms moving on one axis, each tween replaced by a new one when it completes.
void BM_10000TransformTweensReplacedOnCompletion(benchmark::State& state) {
    Engine::World world;
    // A replacement is started from inside the completion callback of the old tween, so the old
    // and the new one may exist together.
    world.Module<Engine::TweenRunner>().Reserve(2 * kCount);
    std::vector<Engine::Transform*> bodies;
    for (int i = 0; i < kCount; ++i) bodies.push_back(&world.CreateObject("body").GetTransform());
    // A static member function can name itself, which a lambda cannot, so each completion can
    // start the next move. The target flips each time: 1, then 1 - 1 = 0, then 1 again.
    struct Mover {
        static void Go(Engine::Transform* body, float height) {
            Engine::Tweens::MoveAxis(*body, Engine::Axis::Y, height, 0.5f).OnComplete([body, height] {
                Go(body, 1.0f - height);
            });
        }
    };
    // All tweens start together and last 0.5 seconds, so they also end together: about every 30th
    // frame replaces all 10,000 at once and the frames between replace none.
    for (int i = 0; i < kCount; ++i) Mover::Go(bodies[static_cast<std::size_t>(i)], 1.0f);
    MeasureFrames(state, world, [] {});
}
BENCHMARK(BM_10000TransformTweensReplacedOnCompletion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
