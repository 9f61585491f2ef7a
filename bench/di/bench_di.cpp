// Container requests through nested containers, and pool spawn / despawn, with the heap
// allocations each makes.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/di/Contexts.h"
#include "engine/di/MemoryPool.h"

namespace {

using namespace Engine;
using namespace Engine::DI;

template <int N>
struct Filler {};
struct Settings {
    int value = 1;
};

// A few unrelated bindings per container, so that the walk looks at what a real one holds.
template <int... N>
void Fill(Container& container, std::integer_sequence<int, N...>) {
    (container.Bind<Filler<N>>().FromNew(), ...);
}

void BM_ResolveThroughThreeNestedContainers(benchmark::State& state) {
    Settings settings;
    Container project("Project");
    Container scene("Scene", &project);
    Container object("Object", &scene);
    for (Container* c : {&project, &scene, &object}) Fill(*c, std::make_integer_sequence<int, 8>{});
    project.Bind<Settings>("PlayerStats").FromInstance(settings);
    for (Container* c : {&project, &scene, &object}) c->Wire();
    benchmark::DoNotOptimize(object.Resolve<Settings>("PlayerStats"));
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t requests = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&object.Resolve<Settings>("PlayerStats"));
        ++requests;
    }
    state.counters["allocs_per_resolve"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(requests);
}
BENCHMARK(BM_ResolveThroughThreeNestedContainers);

struct Listener {};
class PooledPool;
struct Body final : Cloneable<Body> {
    void Update() override {}
};
struct Pooled final : Cloneable<Pooled> {
    Listener* listener = nullptr;
    PooledPool* pool = nullptr;
    void OnSpawned(Listener* l, PooledPool* p) {
        listener = l;
        pool = p;
    }
    void OnDespawned() { listener = nullptr; }
    void Update() override {}
};
using PooledFactory = Factory<Pooled, Listener*>;
class PooledPool final : public MemoryPool<Pooled, Listener*> {
public:
    using MemoryPool::MemoryPool;

protected:
    void OnSpawned(Pooled& value, Listener* listener) override { value.OnSpawned(listener, this); }
};

void InstallPooled(Container& container) {
    container.Bind<Pooled>().FromComponentOn(*container.ContextObject()).AsPerRequest();
}

// A pooled object as the game has them: a context of its own and a body with a behaviour, made
// from a template under a group in a level scene. A frame runs every 64 cycles, as spawns happen
// inside frames (it compacts the world's update list); its allocations are counted too.
void BM_PoolSpawnAndDespawnWithAWaitingObject(benchmark::State& state) {
    World world;
    Contexts& contexts = world.Module<Contexts>();
    GameObject& zombie = world.CreateObjectInScene("Zombie", nullptr);
    zombie.AddComponent<ObjectContext>();
    zombie.AddComponent<Pooled>();
    world.CreateObject("Body", &zombie.GetTransform()).AddComponent<Body>();

    Scene& scene = world.CreateScene("Level", "", 1);
    GameObject& contextObject = world.CreateObjectInScene("Context", &scene);
    struct LevelInstaller final : Cloneable<LevelInstaller>, Installer {
        const GameObject* templ = nullptr;
        void InstallBindings(Container& c) override {
            c.Bind<PooledFactory>().FromPool<PooledPool>(
                4, PooledObjectsFromTemplate<Pooled>([t = templ]() -> const GameObject& { return *t; }, "Zombies",
                                                     InstallPooled));
        }
    };
    auto& installer = contextObject.AddComponent<LevelInstaller>();
    installer.templ = &zombie;
    contextObject.AddComponent<SceneContext>().Installers.emplace_back(&installer);
    Container* level = contexts.InstallScene(scene);
    world.ActivateScene(scene);
    PooledFactory& factory = level->Resolve<PooledFactory>();
    Listener listener;
    for (int i = 0; i < 3; ++i) {  // every waiting object once through Awake and Start
        Pooled& warm = factory.Create(&listener);
        world.Step(1.0f / 60.0f);
        warm.pool->Despawn(warm);
    }

    std::int64_t cycles = 0;
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state) {
        Pooled& spawned = factory.Create(&listener);
        benchmark::DoNotOptimize(&spawned);
        spawned.pool->Despawn(spawned);
        if (++cycles % 64 == 0) {
            state.PauseTiming();
            world.Step(1.0f / 60.0f);
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_cycle"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(cycles);
}
BENCHMARK(BM_PoolSpawnAndDespawnWithAWaitingObject);

// The pool alone, with plain objects.
void BM_PlainPoolSpawnAndDespawn(benchmark::State& state) {
    std::vector<std::unique_ptr<Settings>> made;
    MemoryPool<Settings> pool([&made]() -> Settings& { return *made.emplace_back(std::make_unique<Settings>()); });
    pool.Prewarm(4);
    std::int64_t cycles = 0;
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state) {
        Settings& item = pool.Spawn();
        benchmark::DoNotOptimize(&item);
        pool.Despawn(item);
        ++cycles;
    }
    state.counters["allocs_per_cycle"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(cycles);
}
BENCHMARK(BM_PlainPoolSpawnAndDespawn);

}  // namespace

BENCHMARK_MAIN();
