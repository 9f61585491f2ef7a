// A signal fired through a reference (resolve by number in a collection of 16, the key, the bus)
// beside the bare bus fire under a key in hand, to 1 and to 8 receivers.

#include <benchmark/benchmark.h>

#include "bench/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"
#include "engine/trace/Trace.h"
#include "game/signals/Signals.h"

namespace {

using namespace Velkor::SignalsSystem;

struct Receiver {
    int heard = 0;
    void Hear() { ++heard; }
};

struct Rig {
    Engine::World world;  // its trace counts the fires, as in a run that does not record
    Engine::DI::SignalBus bus;
    SignalsCollection collection;
    std::vector<Receiver> receivers;

    explicit Rig(int count) : receivers(static_cast<std::size_t>(count)) {
        for (int i = 0; i < 16; ++i) {
            Identifier identifier;
            identifier._id = i;
            identifier._name = "Signal number " + std::to_string(i);
            identifier._parentName = "Outpost";
            collection._indentifiers.push_back(identifier);
        }
        collection.Declare(bus, &world.Module<Engine::Trace>());
        for (Receiver& r : receivers) IdentifierReference(&collection, 15).Subscribe(SignalHandler::Bind(&r, &Receiver::Hear));
    }
};

void Report(benchmark::State& state, std::uint64_t before, std::int64_t fires) {
    state.counters["allocs_per_fire"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(fires);
}

void BM_IdentifierReferenceFire(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)));
    const IdentifierReference reference(&rig.collection, 15);  // the last of 16: the longest walk
    reference.Fire();
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t fires = 0;
    for (auto _ : state) {
        reference.Fire();
        ++fires;
    }
    Report(state, before, fires);
}
BENCHMARK(BM_IdentifierReferenceFire)->Arg(1)->Arg(8);

void BM_BareSignalBusFire(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)));
    const std::string key = rig.collection.Identifiers()[15].Key();
    rig.bus.Fire(key);
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t fires = 0;
    for (auto _ : state) {
        rig.bus.Fire(key);
        ++fires;
    }
    Report(state, before, fires);
}
BENCHMARK(BM_BareSignalBusFire)->Arg(1)->Arg(8);

}  // namespace
