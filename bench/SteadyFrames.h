#pragma once
// The measuring loop of the steady-frame benchmarks: one step per iteration, and the heap
// allocations they made reported per frame as "allocs_per_frame".

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/AllocCounter.h"

namespace Bench {

template <class Step>
void StepCountingAllocations(benchmark::State& state, Step&& step) {
    const std::uint64_t before = AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(frames > 0 ? frames : 1);
}

}  // namespace Bench
