// The interaction ray's tick in the Outpost, with the gate's lever in view and with nothing in
// view, beside the bare Bullet ray of the same length and mask from the same head, in the same run;
// with heap allocations per tick. The tick sets the HUD's hints and the interact buttons every
// frame, so what it costs beyond the ray is those calls when nothing changes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/PhysicsWorld.h"
#include "engine/scenes/SceneWiring.h"
#include "game/entities/Player.h"
#include "game/signals/InteractableRaycaster.h"
#include "tests/game/ProjectFixture.h"

namespace {

using Engine::Vector3;

// The shipped `_playerInteractableSettings`.
constexpr float kRayLength = 2.0f;
constexpr Engine::LayerMask kMask = Engine::LayerBit(0) | Engine::LayerBit(10);

struct Outpost {
    std::unique_ptr<Velkor::Testing::Project> project;
    Velkor::EntitySystem::Player* player = nullptr;

    Outpost() {
        const std::string store = "/tmp/velkor_bench_interaction_" + std::to_string(getpid()) + ".sqlite";
        project = std::make_unique<Velkor::Testing::Project>(Velkor::Testing::Open(store));
        Engine::World& world = project->world;
        world.Module<Engine::SceneWiring>();
        const auto load = world.Module<Engine::SceneManager>().LoadSceneNow(std::string_view("levels/tests/Outpost.json"));
        if (!load->IsDone()) return;
        player = world.FindObjectOfType<Velkor::EntitySystem::Player>();
        player->DisableControl();
    }
    /// The player 1.6 m in front of the lever, or at the start facing the back wall (3 m away).
    void Stand(bool facingLever) {
        Engine::Transform& body = player->GetTransform();
        if (facingLever)
            body.SetPositionAndRotation({0.0f, 0.08f, 8.0f}, Engine::Math::Identity());
        else
            body.SetPositionAndRotation({0.0f, 0.08f, 0.0f}, Engine::Math::Euler({0.0f, 180.0f, 0.0f}));
        for (int i = 0; i < 10; ++i) project->world.Step(1.0f / 60.0f);
    }
};

Outpost& Shared() {
    static Outpost outpost;
    return outpost;
}

// The same query through Bullet alone: a closest-hit ray test filtered by the layer mask, triggers
// included, as the engine's cast makes it.
struct MaskedClosest final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Engine::Internal::Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), kMask,
                                         Engine::QueryTriggers::Collide);
    }
};

constexpr int kRound = 100;  // ticks, then as many bare rays, per timed round

/// Rounds of ticks and of bare rays in turn, so that both meet the shared machine in the same state.
/// Counters: tick_ns, cast_ns (the engine's cast alone) and bare_ns per call, the ratio of the tick to
/// the bare ray, heap allocations per tick.
void TickBesideBareRay(benchmark::State& state, bool facingLever) {
    Outpost& o = Shared();
    if (!o.player) return state.SkipWithError("the Outpost did not load");
    o.Stand(facingLever);
    Velkor::InteractableRaycaster& raycaster = o.player->InteractableRaycaster();
    btDiscreteDynamicsWorld& bullet = Engine::Physics::Of(o.project->world).Impl().Bullet();
    const Engine::Transform& head = *o.player->Head();
    int bareHits = 0;
    auto bare = [&] {
        const Vector3 origin = head.Position();
        const btVector3 from = Engine::Internal::ToBullet(origin);
        const btVector3 to = Engine::Internal::ToBullet(origin + head.Forward() * kRayLength);
        MaskedClosest callback(from, to);
        bullet.rayTest(from, to, callback);
        bareHits += callback.hasHit() ? 1 : 0;
    };
    // The engine's cast alone, to tell its cost from the HUD calls'.
    Engine::Physics& physics = Engine::Physics::Of(o.project->world);
    Engine::RaycastHit hit;
    auto cast = [&] {
        bareHits += physics.Raycast(head.Position(), head.Forward(), kRayLength, hit, kMask,
                                    Engine::QueryTriggers::Collide)
                        ? 1
                        : 0;
    };
    for (int i = 0; i < kRound; ++i) raycaster.Tick(), cast(), bare();  // warm up

    using Clock = std::chrono::steady_clock;
    Clock::duration ticking{}, casting{}, raying{};
    std::uint64_t allocations = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        const std::uint64_t heap = Bench::AllocationCount();
        const auto begin = Clock::now();
        for (int i = 0; i < kRound; ++i) raycaster.Tick();
        const auto ticked = Clock::now();
        allocations += Bench::AllocationCount() - heap;
        for (int i = 0; i < kRound; ++i) cast();
        const auto casted = Clock::now();
        for (int i = 0; i < kRound; ++i) bare();
        raying += Clock::now() - casted;
        casting += casted - ticked;
        ticking += ticked - begin;
        ++rounds;
    }
    benchmark::DoNotOptimize(bareHits);
    const double calls = static_cast<double>(rounds * kRound);
    const double tickNs = std::chrono::duration<double, std::nano>(ticking).count() / calls;
    const double bareNs = std::chrono::duration<double, std::nano>(raying).count() / calls;
    state.counters["tick_ns"] = tickNs;
    state.counters["bare_ns"] = bareNs;
    state.counters["cast_ns"] = std::chrono::duration<double, std::nano>(casting).count() / calls;
    state.counters["ratio"] = tickNs / bareNs;
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / calls;
    state.counters["found"] = raycaster.LastInteractable() != nullptr ? 1.0 : 0.0;
    state.counters["bare_found"] = bareHits > 0 ? 1.0 : 0.0;
}

void BM_LeverInView(benchmark::State& state) { TickBesideBareRay(state, true); }
void BM_NothingInView(benchmark::State& state) { TickBesideBareRay(state, false); }

BENCHMARK(BM_LeverInView);
BENCHMARK(BM_NothingInView);

}  // namespace

BENCHMARK_MAIN();
