// The movement tick of one player standing, walking and wall running, beside the bare Bullet calls
// that tick makes, in the same Bullet world and the same run: each benchmark alternates blocks of
// real ticks and blocks of their bare twin, so that both see the same machine at the same moment
// (this machine is shared; figures taken minutes apart differ by more than the overhead measured).
// Counters: tick_us and bare_us per tick, their ratio, and heap allocations per real tick.
//
// Scene: a 200 m floor, and two 60 m walls, one for the player and one for the bare twin (which
// otherwise runs into the player). The wall run is kept going for the whole run (a run time that
// never ends, no lift, and a jump back to the start between blocks before the wall ends). Boxes
// kilometres long would do without the jump back, but Bullet's contacts lose precision on them.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/PhysicsWorld.h"
#include "game/core/GameInstaller.h"
#include "game/movement/MovementStates.h"
#include "game/progression/PlayerLeveling.h"

namespace {

using namespace Engine;
using Engine::Internal::ToBullet;
using Velkor::Movement::PlayerMovement;

constexpr float kFrame = 1.0f / 60.0f;
constexpr Velkor::Installers::LayerMask kGround = LayerBit(8);
constexpr float kWallFace = 0.6f;       // the player's wall: its face at x = 0.6, along +Z
constexpr float kBareOffset = 20.0f;    // the bare twin's wall: the same, 20 m further along +X
constexpr float kWallEnd = 50.0f;       // both run from z = -10 to here
constexpr float kRestartAt = 20.0f;     // a run that passed this goes back to its start
constexpr int kBlock = 64;              // ticks per timed block

struct Scene {
    World world;
    Physics& physics = Physics::Of(world);
    GameObject& player = world.CreateObject("Player");
    Transform& head = world.CreateObject("Head", &player.GetTransform()).GetTransform();
    CharacterController& capsule = player.AddComponent<CharacterController>();
    Velkor::StatsSystem::Stats stats;
    Velkor::Installers::PlayerMovementSettings settings;
    Velkor::Installers::PlayerLevelingSettings levelingSettings;
    Velkor::PlayerLeveling leveling;
    PlayerMovement movement;

    Scene() {
        Box({0, -0.5f, 0}, {200, 1, 200});
        for (float x : {0.0f, kBareOffset}) Box({x + kWallFace + 0.5f, 2.0f, kWallEnd * 0.5f - 5.0f}, {1, 4, kWallEnd + 10.0f});
        player.SetLayer(3);
        capsule.SetDimensions(1.8f, {0, 0.9f, 0}, 0.4f);
        head.SetLocalPosition({0, 1.6f, 0});
        stats.SetMoveSpeed(Velkor::StatsSystem::Stat(5.0f));
        stats.SetJumpHeight(Velkor::StatsSystem::Stat(1.5f));
        settings.CollideLayer = kGround;
        settings.JumpCurve = AnimationCurve({{0, 0, 4, 4}, {0.5f, 1, 0, 0}, {1, 0, -4, -4}});
        settings.WallRunSpeedCurve = AnimationCurve::Linear(0, 1, 1, 1);
        settings.WallRunTime = 1e9f;  // and no height curve: a level run that never ends
        leveling.Initialize(levelingSettings);
        Velkor::GameInstaller::PlayerLeveling = &leveling;
        movement.Construct(stats, capsule, head, player.GetTransform(), settings, levelingSettings);
        movement.Initialize();
        Place({0, 0.08f, -5});
    }
    ~Scene() { Velkor::GameInstaller::PlayerLeveling = nullptr; }

    void Box(const Vector3& center, const Vector3& size) {
        GameObject& box = world.CreateObject("Box");
        box.SetLayer(8);
        box.GetTransform().SetPosition(center);
        box.AddComponent<BoxCollider>().SetSize(size);
    }
    void Place(const Vector3& feet) {
        player.GetTransform().SetPosition(feet);
        physics.SyncTransforms();
    }
    /// Frames of the whole world, ticking the core after every Update as its container would.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(kFrame);
            movement.Tick();
        }
    }
    template <class T>
    bool In() const {
        return &movement.CurrentState() == &movement.GetState<T>();
    }
    btDiscreteDynamicsWorld& Bullet() { return physics.Impl().Bullet(); }
    const btCollisionObject* PlayerObject() { return &capsule.State()->Target(); }
};

// ---- The bare twin --------------------------------------------------------------------------------

struct AnyContact final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    bool any = false;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != self; }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        any = any || point.getDistance() <= 0.0f;
        return 0.0f;
    }
};

struct Sweep final : btCollisionWorld::ClosestConvexResultCallback {
    Sweep(const btCollisionObject* self, const btVector3& motion, bool alongCounts)
        : ClosestConvexResultCallback({0, 0, 0}, {0, 0, 0}), m_self(self), m_direction(motion.normalized()),
          m_alongCounts(alongCounts) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != m_self; }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool world) override {
        if (!m_alongCounts && m_direction.dot(result.m_hitNormalLocal) > -1e-3f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, world);
    }
    const btCollisionObject* m_self;
    btVector3 m_direction;
    bool m_alongCounts;
};

/// The queries of a tick and a capsule move, written straight on Bullet: what the engine's
/// queries and `CharacterController::Move` ask Bullet, without the engine around them.
struct Bare {
    explicit Bare(Scene& scene) : bullet(scene.Bullet()), self(scene.PlayerObject()) {}
    btDiscreteDynamicsWorld& bullet;
    const btCollisionObject* self;
    btSphereShape groundSphere{0.32f};
    btSphereShape castSphere{0.4f};
    btCapsuleShape testCapsule{0.3f, 1.0f};
    btCapsuleShape skin{0.48f, 1.0f};
    btCapsuleShape core{0.4f, 1.0f};
    btCollisionObject probe;
    const btQuaternion q = btQuaternion::getIdentity();

    bool Overlap(btCollisionShape& shape, const Vector3& at) {
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(q, ToBullet(at)));
        AnyContact callback;
        callback.self = self;
        bullet.contactTest(&probe, callback);
        return callback.any;
    }
    /// The ground sphere: radius r − 0.08, its lowest point 0.1 below the feet.
    bool Ground(const Vector3& feet) { return Overlap(groundSphere, feet + Vector3(0, 0.22f, 0)); }
    /// The wall-normal cast: radius r from 1 + r above the feet, skin + 0.1 long.
    bool Cast(const Vector3& feet, const Vector3& direction) {
        const btVector3 from = ToBullet(feet + Vector3(0, 1.4f, 0));
        Sweep callback(self, ToBullet(direction), true);
        bullet.convexSweepTest(&castSphere, btTransform(q, from), btTransform(q, from + ToBullet(direction) * 0.1f),
                               callback);
        return callback.hasHit();
    }
    float SweepSkin(const btVector3& at, const btVector3& delta) {
        Sweep callback(self, delta, false);
        bullet.convexSweepTest(&skin, btTransform(q, at), btTransform(q, at + delta), callback);
        return callback.hasHit() ? callback.m_closestHitFraction : 1.0f;
    }
    /// A penetration test, then sweeps up (with the step lift when walking), sideways and down.
    Vector3 Move(const Vector3& feet, const Vector3& d, bool walking) {
        btVector3 at = ToBullet(feet + Vector3(0, 0.9f, 0));
        Overlap(core, feet + Vector3(0, 0.9f, 0));
        const float lift = walking ? 0.3f : 0.0f;
        const float rise = std::max(d.y, 0.0f);
        if (rise + lift > 1e-5f) at.setY(at.y() + (rise + lift) * SweepSkin(at, btVector3(0, rise + lift, 0)));
        const btVector3 side(d.x, 0, d.z);
        at += side * SweepSkin(at, side);
        const float reach = lift + std::max(-d.y, 0.0f) + 0.01f;
        at.setY(at.y() - reach * SweepSkin(at, btVector3(0, -reach, 0)));
        return {at.x(), at.y() - 0.9f, at.z()};
    }
};

// ---- Paired measurement -------------------------------------------------------------------------

/// Alternates a block of `tick()` and a block of `bare()`; `between()` runs untimed after each pair.
template <class Tick, class BareTick, class Between>
void Paired(benchmark::State& state, Tick&& tick, BareTick&& bare, Between&& between) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < kBlock; ++i) tick(), bare();  // warm up
    between();
    Clock::duration tickTime{}, bareTime{};
    std::uint64_t allocations = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        const std::uint64_t before = Bench::AllocationCount();
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) tick();
        const Clock::time_point t1 = Clock::now();
        allocations += Bench::AllocationCount() - before;
        for (int i = 0; i < kBlock; ++i) bare();
        const Clock::time_point t2 = Clock::now();
        tickTime += t1 - t0;
        bareTime += t2 - t1;
        ticks += kBlock;
        state.PauseTiming();
        between();
        state.ResumeTiming();
    }
    const double tickUs = std::chrono::duration<double, std::micro>(tickTime).count() / static_cast<double>(ticks);
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / static_cast<double>(ticks);
    state.counters["tick_us"] = tickUs;
    state.counters["bare_us"] = bareUs;
    state.counters["ratio"] = tickUs / bareUs;
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}

void BM_Standing(benchmark::State& state) {
    Scene s;
    Bare bare(s);
    s.Frames(10);
    if (!s.In<PlayerMovement::IdleState>()) return state.SkipWithError("not idle");
    const Vector3 feet(kBareOffset, 0.08f, -5);
    Paired(state, [&] { s.movement.Tick(); }, [&] { benchmark::DoNotOptimize(bare.Ground(feet)); }, [] {});
}

void BM_Walking(benchmark::State& state) {
    Scene s;
    Bare bare(s);
    s.movement.SetMoveVector({0, 2});
    s.Frames(10);
    if (!s.In<PlayerMovement::WalkState>()) return state.SkipWithError("not walking");
    Vector3 feet(kBareOffset - 10.0f, 0.08f, -5);
    float heading = 0.0f;
    Paired(
        state,
        [&] {
            s.movement.SetRotateVector({1.0f / 180.0f, 0});  // a degree a tick: circles 10 m across
            s.movement.Tick();
        },
        [&] {
            benchmark::DoNotOptimize(bare.Ground(feet));
            heading += Math::kDeg2Rad;
            feet = bare.Move(feet, Vector3(std::sin(heading), 0.0f, std::cos(heading)) * (5.0f * kFrame), true);
        },
        [] {});
    if (!s.In<PlayerMovement::WalkState>()) state.SkipWithError("the walk ended");
}

void BM_WallRunning(benchmark::State& state) {
    Scene s;
    Bare bare(s);
    s.Frames(5);
    s.movement.SetMoveVector({2, 2});
    s.Frames(2);
    s.movement.Jump();
    for (int i = 0; i < 40 && !s.In<PlayerMovement::WallRunState>(); ++i) s.Frames(1);
    if (!s.In<PlayerMovement::WallRunState>()) return state.SkipWithError("no wall run");
    const Vector3 start = s.player.GetTransform().Position();
    const Vector3 bareStart = start + Vector3(kBareOffset, 0, 0);
    Vector3 feet = bareStart;
    const Vector3 toWall = glm::normalize(Vector3(1, 0, 0.1f));
    Paired(
        state, [&] { s.movement.Tick(); },
        [&] {
            benchmark::DoNotOptimize(bare.Ground(feet));
            benchmark::DoNotOptimize(bare.Cast(feet, toWall));
            feet = bare.Move(feet, Vector3(0, 0, 5.0f * kFrame), false);
            benchmark::DoNotOptimize(bare.Cast(feet, toWall));
            benchmark::DoNotOptimize(bare.Overlap(bare.testCapsule, feet + Vector3(0, 0.9f, 0.15f)));
        },
        [&] {
            if (s.player.GetTransform().Position().z > kRestartAt) s.Place(start);
            if (feet.z > kRestartAt) feet = bareStart;
        });
    if (!s.In<PlayerMovement::WallRunState>()) state.SkipWithError("the wall run ended");
}

BENCHMARK(BM_Standing);
BENCHMARK(BM_Walking);
BENCHMARK(BM_WallRunning);

}  // namespace

BENCHMARK_MAIN();
