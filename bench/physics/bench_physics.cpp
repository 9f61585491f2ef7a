// Queries and character moves through the engine's wrappers, each beside the bare Bullet calls
// they make, on the same Bullet world in the same run; with heap allocations per operation.
//
// Scene: a 200 m floor and 1,000 static boxes (0.5 to 3 m, random yaw) over 100 x 100 m.

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/PhysicsWorld.h"

namespace {

using namespace Engine;
using Engine::Internal::ToBullet;

// Times ray, overlap and sweep queries, character moves and whole world steps, and counts the heap
// allocations each makes. The query benchmarks share one lazily built Scene and its cached probe
// list, and run through RunQueries; each move benchmark keeps a static Scene of its own and runs
// through RunFrames, with Walkers supplying the displacements to both sides. All of them do some
// untimed work before they read the allocation counter, so first-use growth stays out of the
// figures. The library may call a benchmark function several times, so whatever one adds to a
// static Scene it must remove before returning.
constexpr int kQueries = 10000;
constexpr int kCapsules = 256;
constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
    World world;
    // Must stay below world: members are initialised in declaration order, and this reference is
    // taken from it.
    Physics& physics = Physics::Of(world);
    // The fixed seed gives scenes with the same box count the same boxes. Probes draws from this
    // generator too, so its values depend on how many boxes were made first.
    std::mt19937 random{1234};

    explicit Scene(int boxes = 1000) {
        GameObject& floor = world.CreateObject("floor");
        // Centred half its 1 m thickness below zero, which puts the top face at y = 0.
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({200, 1, 200});
        std::uniform_real_distribution<float> place(-50.0f, 50.0f), size(0.5f, 3.0f), yaw(0.0f, 360.0f);
        for (int i = 0; i < boxes; ++i) {
            GameObject& box = world.CreateObject("box");
            const Vector3 extent{size(random), size(random), size(random)};
            // Raising the centre by half the height rests the box on the floor: one 2 m tall sits
            // at y = 1.
            box.GetTransform().SetPositionAndRotation({place(random), 0.5f * extent.y, place(random)},
                                                      Math::Euler(0, yaw(random), 0));
            box.AddComponent<BoxCollider>().SetSize(extent);
        }
        physics.SyncTransforms();
        world.Step(0.02f);
    }
    // Hands out the engine's own Bullet world, so the bare calls search the very same objects.
    btDiscreteDynamicsWorld& Bare() { return physics.Impl().Bullet(); }

    struct Probe {
        Vector3 origin, direction;
    };
    /// The same probes for every benchmark, so that ours and the bare calls do the same work.
    const std::vector<Probe>& Probes() {
        // Filled on the first call only; later calls neither draw random numbers nor change the
        // list, so references to it stay good.
        if (!probes.empty()) return probes;
        std::uniform_real_distribution<float> place(-50.0f, 50.0f), height(0.5f, 4.0f), angle(0.0f, 6.2831853f),
            tilt(-0.2f, 0.2f);
        for (int i = 0; i < kQueries; ++i) {
            const float a = angle(random);
            // The horizontal part has length 1 before normalising, so a tilt of 0.2 gives the
            // steepest probe, about 11 degrees off level. Unit length lets callers multiply by a
            // distance in metres.
            probes.push_back({{place(random), height(random), place(random)},
                              glm::normalize(Vector3(std::cos(a), tilt(random), std::sin(a)))});
        }
        return probes;
    }
    std::vector<Probe> probes;
};

Scene& SharedScene() {
    // Built on the first call, which RunQueries or its caller makes before the timed loop starts.
    static Scene scene;
    return scene;
}

/// Runs `query(probe)` over every probe per iteration; reports time and allocations per query.
template <class Query>
void RunQueries(benchmark::State& state, Query&& query) {
    Scene& scene = SharedScene();
    const auto& probes = scene.Probes();
    int hits = 0;
    for (const auto& p : probes) hits += query(p) ? 1 : 0;  // warm up
    // Read after the warm-up pass, so that storage a query sets up once is not charged to the
    // measured ones.
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t count = 0;
    for (auto _ : state) {
        // One iteration is the whole batch of 10,000 probes, so the time the library prints is per
        // batch; the counters below bring it down to one query.
        for (const auto& p : probes) hits += query(p) ? 1 : 0;
        count += kQueries;
    }
    // Keeps the compiler from dropping queries whose results would otherwise go unused.
    benchmark::DoNotOptimize(hits);
    state.counters["allocs_per_query"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(count);
    // A rate is count over time, and inverting it gives time per query: 10,000 queries in 5 ms
    // come out as 0.5 microseconds.
    state.counters["per_query"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // hits includes the warm-up pass, so the divisor does too: after 3 iterations it is 40,000.
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(count + kQueries);
}

// ---- Rays ---------------------------------------------------------------------------------------

void Ray(benchmark::State& state, float length, bool bare) {
    Scene& s = SharedScene();
    // Chosen once, outside the timed loop, so neither side pays for the test on each query.
    if (bare) {
        RunQueries(state, [&](const Scene::Probe& p) {
            const btVector3 from = ToBullet(p.origin), to = ToBullet(p.origin + p.direction * length);
            // Made afresh for each probe, because it holds the closest hit so far and would cut
            // the next ray short.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            s.Bare().rayTest(from, to, callback);
            return callback.hasHit();
        });
    } else {
        RaycastHit hit;
        RunQueries(state, [&](const Scene::Probe& p) {
            return s.physics.Raycast(p.origin, p.direction, length, hit, kAllLayers, QueryTriggers::Ignore);
        });
    }
}
void BM_Ray3m_Bare(benchmark::State& state) { Ray(state, 3.0f, true); }
void BM_Ray3m_Raycast(benchmark::State& state) { Ray(state, 3.0f, false); }
void BM_Ray50m_Bare(benchmark::State& state) { Ray(state, 50.0f, true); }
void BM_Ray50m_Raycast(benchmark::State& state) { Ray(state, 50.0f, false); }

// ---- Sphere overlaps ----------------------------------------------------------------------------

struct AnyContact final : btCollisionWorld::ContactResultCallback {
    bool any = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet can also report points of shapes that are near but still apart, so only a
        // distance of zero or less counts as an overlap.
        any = any || point.getDistance() <= 0.0f;
        // contactTest ignores this value, so it goes on through the remaining candidates even
        // after one contact is found.
        return 0.0f;
    }
};

void BM_SphereOverlap_Bare(benchmark::State& state) {
    Scene& s = SharedScene();
    btSphereShape sphere(0.5f);
    // Never added to the world: contactTest only reads its shape and transform, so moving it
    // between probes needs no broadphase update.
    btCollisionObject object;
    object.setCollisionShape(&sphere);
    RunQueries(state, [&](const Scene::Probe& p) {
        object.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(p.origin)));
        AnyContact callback;
        s.Bare().contactTest(&object, callback);
        return callback.any;
    });
}
void BM_SphereOverlap_CheckSphere(benchmark::State& state) {
    Scene& s = SharedScene();
    RunQueries(state, [&](const Scene::Probe& p) {
        return s.physics.CheckSphere(p.origin, 0.5f, kAllLayers, QueryTriggers::Ignore);
    });
}
void BM_SphereOverlap_OverlapSphere(benchmark::State& state) {
    Scene& s = SharedScene();
    // Storage for the results lives outside the lambda, so the benchmark itself allocates nothing
    // per query.
    std::array<Collider*, 16> found{};
    RunQueries(state, [&](const Scene::Probe& p) {
        return s.physics.OverlapSphere(p.origin, 0.5f, found, kAllLayers, QueryTriggers::Ignore) > 0;
    });
}

// ---- Sweeps -------------------------------------------------------------------------------------

/// Bullet's closest-hit sweep, minus what it starts in (so that it answers what SphereCast answers).
struct ClosestBeyondStart final : btCollisionWorld::ClosestConvexResultCallback {
    // The base class only stores these two points; the sweep takes its real ends from the
    // arguments of convexSweepTest.
    ClosestBeyondStart() : ClosestConvexResultCallback({0, 0, 0}, {0, 0, 0}) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool world) override {
        // A fraction of zero means the shape already touched the object at its start. Returning
        // the current closest fraction leaves the search range as it was, so a wall at 0.4 is
        // still found; passing the hit on would shrink the range to zero and hide it.
        return result.m_hitFraction <= 0.0f ? m_closestHitFraction : ClosestConvexResultCallback::addSingleResult(result, world);
    }
};

void BM_SphereSweep3m_Bare(benchmark::State& state) {
    Scene& s = SharedScene();
    btSphereShape sphere(0.25f);
    RunQueries(state, [&](const Scene::Probe& p) {
        ClosestBeyondStart callback;
        const btQuaternion q = btQuaternion::getIdentity();
        s.Bare().convexSweepTest(&sphere, btTransform(q, ToBullet(p.origin)),
                                 btTransform(q, ToBullet(p.origin + p.direction * 3.0f)), callback);
        return callback.hasHit();
    });
}
void BM_SphereSweep3m_SphereCast(benchmark::State& state) {
    Scene& s = SharedScene();
    RaycastHit hit;
    RunQueries(state, [&](const Scene::Probe& p) {
        return s.physics.SphereCast(p.origin, 0.25f, p.direction, 3.0f, hit, kAllLayers, QueryTriggers::Ignore);
    });
}
void BM_CapsuleSweepShort_Bare(benchmark::State& state) {
    Scene& s = SharedScene();
    // Bullet's capsule height runs between the cap centres, so this one is 1.0 + 2 * 0.48 = 1.96 m
    // tall.
    btCapsuleShape capsule(0.48f, 1.0f);
    RunQueries(state, [&](const Scene::Probe& p) {
        // The plain callback, unlike ClosestBeyondStart, also counts objects the capsule starts in
        // as hits.
        btCollisionWorld::ClosestConvexResultCallback callback(btVector3(0, 0, 0), btVector3(0, 0, 0));
        const btQuaternion q = btQuaternion::getIdentity();
        // A sweep of 0.1 m is close to one character step, which in Walkers is 4 / 60, about 0.067
        // m.
        s.Bare().convexSweepTest(&capsule, btTransform(q, ToBullet(p.origin)),
                                 btTransform(q, ToBullet(p.origin + p.direction * 0.1f)), callback);
        return callback.hasHit();
    });
}

// ---- Character moves ----------------------------------------------------------------------------

/// 256 capsules walking in slow circles through the box field, falling where nothing holds them.
struct Walkers {
    struct Walker {
        float heading;
        // Vertical speed in metres per second, zero or negative; Step turns it into a
        // displacement.
        float fall = 0.0f;
    };
    std::vector<Walker> walkers;
    Walkers() {
        for (int i = 0; i < kCapsules; ++i) walkers.push_back({0.37f * static_cast<float>(i)});
    }
    /// On a 16 x 16 grid 8 m apart: their circles (3.3 m across) do not meet.
    static Vector3 Start(int i) {
        // Columns run along x and rows along z, so i = 17 starts at (-52, 0.1, -52). The 0.1 m of
        // height means the first moves fall to the floor.
        return {-60.0f + 8.0f * static_cast<float>(i % 16), 0.1f, -60.0f + 8.0f * static_cast<float>(i / 16)};
    }
    Vector3 Step(int i, bool grounded) {
        Walker& w = walkers[static_cast<std::size_t>(i)];
        w.heading += 0.02f;
        // Standing clears the speed, so a walker stepping off an edge starts falling from rest:
        // -0.1635 m/s after the first airborne frame. The caller passes the grounded state its
        // previous move left.
        w.fall = grounded ? 0.0f : w.fall - 9.81f * kFrame;
        // A displacement for one frame, not a velocity: 4 m/s sideways becomes about 0.067 m.
        return Vector3(std::cos(w.heading) * 4.0f * kFrame, w.fall * kFrame, std::sin(w.heading) * 4.0f * kFrame);
    }
};

template <class Frame>
void RunFrames(benchmark::State& state, Frame&& frame) {
    for (int i = 0; i < 120; ++i) frame();  // settle: out of boxes they started in, onto the floor
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t moves = 0;
    for (auto _ : state) {
        frame();
        moves += kCapsules;
    }
    state.counters["allocs_per_move"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(moves);
    state.counters["per_move"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MoveCharacters(benchmark::State& state, Scene& scene) {
    std::vector<CharacterController*> capsules;
    for (int i = 0; i < kCapsules; ++i) {
        GameObject& go = scene.world.CreateObject("capsule");
        go.GetTransform().SetPosition(Walkers::Start(i));
        auto& cc = go.AddComponent<CharacterController>();
        cc.SetDimensions(1.8f, {0, 0.9f, 0}, 0.4f);
        capsules.push_back(&cc);
    }
    Walkers walkers;
    RunFrames(state, [&] {
        for (int i = 0; i < kCapsules; ++i) {
            CharacterController& cc = *capsules[static_cast<std::size_t>(i)];
            // IsGrounded is read before Move runs, so the step is chosen from the result of the
            // previous frame.
            cc.Move(walkers.Step(i, cc.IsGrounded()));
        }
    });
    // The scene is static and outlives this call; capsules left behind would stand in the way of
    // the next run's.
    for (CharacterController* cc : capsules) scene.world.DestroyImmediate(cc->GetGameObject());
}

/// The same collide-and-slide written straight on Bullet, with no engine around it: the Bullet
/// calls a CharacterController::Move makes (a penetration test; sweeps up, sideways along walls,
/// down), with the same slide rules, minus the engine's bookkeeping (transforms, filters, flags).
struct BareSweep final : btCollisionWorld::ClosestConvexResultCallback {
    // The motion must not be zero, as it is normalised here. Sweep returns early for anything
    // shorter than 1e-5 m, which keeps to that.
    BareSweep(const btCollisionObject* self, const btVector3& motion)
        : ClosestConvexResultCallback({0, 0, 0}, {0, 0, 0}), m_self(self), m_direction(motion.normalized()) {}
    // Replaces Bullet's group and mask test, so everything except the mover itself is a candidate,
    // the other capsules included.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != m_self; }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool world) override {
        // The normal faces against the motion on a real obstacle: -1 head on, 0 along a wall.
        // Surfaces the capsule slides along or leaves are skipped without narrowing the search,
        // otherwise a touching wall would stop every slide at fraction 0.
        if (m_direction.dot(result.m_hitNormalLocal) > -1e-3f) return m_closestHitFraction;  // sliding along
        return ClosestConvexResultCallback::addSingleResult(result, world);
    }
    const btCollisionObject* m_self;
    btVector3 m_direction;
};
struct BarePenetration final : btCollisionWorld::ContactResultCallback {
    explicit BarePenetration(const btCollisionObject* self) : m_self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != m_self; }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Keeps the deepest contact alone. Depth starts at 0 and penetration is negative, so
        // contacts at -0.01 and -0.03 leave -0.03, and mere proximity leaves push at zero.
        if (point.getDistance() < depth) {
            depth = point.getDistance();
            // Bullet's normal points from B towards A. It is flipped when the mover is B, so that
            // push always leads the mover out.
            push = a->getCollisionObject() == m_self ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        }
        return 0.0f;
    }
    const btCollisionObject* m_self;
    btScalar depth = 0.0f;
    btVector3 push{0, 0, 0};
};

struct BareMover {
    btDiscreteDynamicsWorld& bullet;
    // Swept in place of the registered 0.4 m capsule. The extra 0.08 m of radius stops moves short
    // of surfaces, so the thinner core normally rests clear of them.
    btCapsuleShape skin{0.48f, 1.0f};
    const btQuaternion q = btQuaternion::getIdentity();

    // Returns the share of delta that can be travelled, 1 when nothing is in the way or delta is
    // negligible.
    float Sweep(const btCollisionObject& self, const btVector3& at, const btVector3& delta, btVector3* normal = nullptr) {
        if (delta.length2() < 1e-10f) return 1.0f;
        BareSweep callback(&self, delta);
        bullet.convexSweepTest(&skin, btTransform(q, at), btTransform(q, at + delta), callback);
        // Without a hit this copies no meaningful normal, so callers must check the returned
        // fraction before reading it.
        if (normal) *normal = callback.m_hitNormalWorld;
        return callback.hasHit() ? callback.m_closestHitFraction : 1.0f;
    }
    /// Returns whether it stands on something afterwards.
    bool Move(btCollisionObject& self, const Vector3& d, bool grounded) {
        btVector3 at = self.getWorldTransform().getOrigin();
        BarePenetration penetration(&self);
        bullet.contactTest(&self, penetration);
        // Moves out by the depth plus 1 mm, so a depth of -0.02 shifts 0.021 m. Other overlaps are
        // left to later calls.
        if (penetration.depth < -1e-4f) at += penetration.push * (-penetration.depth + 1e-3f);
        const btVector3 side(d.x, 0, d.z);
        // Only a grounded capsule that moves sideways is raised, which lets it pass over steps of
        // up to 0.3 m; the downward sweep takes the lift back.
        const float lift = grounded && side.length2() > 1e-10f ? 0.3f : 0.0f;
        const float rise = std::max(d.y, 0.0f);
        // The height really gained: under a ceiling 0.1 m above, a lift of 0.3 gives a fraction of
        // about 0.33 and up = 0.1.
        const float up = (rise + lift) * Sweep(self, at, btVector3(0, rise + lift, 0));
        at.setY(at.y() + up);
        btVector3 move = side, first(0, 0, 0), normal;
        for (int i = 0; i < 4 && move.length2() > 1e-10f; ++i) {
            const float f = Sweep(self, at, move, &normal);
            at += move * f;
            if (f >= 1.0f) break;
            // Dropping the vertical part keeps the slide level, so a slope met here cannot carry
            // the capsule upwards.
            btVector3 wall(normal.x(), 0, normal.z());
            // The limit is 0.05 squared: a normal this close to vertical belongs to a nearly level
            // face and gives no direction to slide along.
            if (wall.length2() < 0.0025f) break;
            wall.normalize();
            btVector3 rest = move * (1 - f);
            // Removes the part heading into the wall: a rest of (1, 0, 1) against a normal of (-1,
            // 0, 0) becomes (0, 0, 1).
            rest -= wall * rest.dot(wall);
            // Stops in a corner, where sliding along a later wall would lead back into the first,
            // and whenever the slide no longer gains ground in the requested direction. A head-on
            // hit leaves a rest of zero and ends here too.
            if ((i > 0 && rest.dot(first) < 0) || rest.dot(side) <= 0) break;
            if (i == 0) first = wall;
            move = rest;
        }
        // What must come down again: the lift actually gained, without the requested rise, plus
        // any requested fall.
        const float required = std::max(up - rise, 0.0f) + std::max(-d.y, 0.0f);
        // Looks further than required, by the lift when there was one, so that walking off a low
        // step keeps to the ground, else by 1 cm to notice a floor just below.
        const float reach = required + std::max(lift, 0.01f);
        const float f = Sweep(self, at, btVector3(0, -reach, 0));
        // Stops at the contact after a lift, or when it lies within the required drop; otherwise
        // goes down by exactly the required amount. Falling 0.05 m with the floor 0.055 m below
        // lowers it 0.05 and still counts as grounded.
        at.setY(at.y() - (f < 1.0f && (lift > 0 || f * reach <= required) ? f * reach : required));
        self.setWorldTransform(btTransform(q, at));
        // These benchmarks do not step the world between moves, so the broadphase box has to be
        // refreshed here, or the other capsules would sweep against the old place.
        bullet.updateSingleAabb(&self);
        return f < 1.0f;
    }
};

void MoveBare(benchmark::State& state, Scene& scene) {
    btDiscreteDynamicsWorld& bullet = scene.Bare();
    // A radius of 0.4 and 1.0 between the cap centres make 1.8 m, matching the figures given to
    // SetDimensions in MoveCharacters.
    btCapsuleShape core(0.4f, 1.0f);
    // Sized once and never resized, since the world keeps pointers to the elements.
    std::vector<btCollisionObject> capsules(kCapsules);
    std::vector<char> grounded(kCapsules, 0);
    for (int i = 0; i < kCapsules; ++i) {
        capsules[static_cast<std::size_t>(i)].setCollisionShape(&core);
        // Bullet places a capsule by its centre, so half of the 1.8 m height is added to the start
        // point at its feet.
        capsules[static_cast<std::size_t>(i)].setWorldTransform(
            btTransform(btQuaternion::getIdentity(), ToBullet(Walkers::Start(i) + Vector3(0, 0.9f, 0))));
        bullet.addCollisionObject(&capsules[static_cast<std::size_t>(i)]);
    }
    Walkers walkers;
    BareMover mover{bullet};
    RunFrames(state, [&] {
        for (int i = 0; i < kCapsules; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // The old flag feeds both the walker's fall speed and the mover's lift before the
            // result replaces it.
            grounded[k] = mover.Move(capsules[k], walkers.Step(i, grounded[k] != 0), grounded[k] != 0);
        }
    });
    // Has to happen before the vector and core go out of scope: the static world would otherwise
    // keep pointers to destroyed objects.
    for (auto& c : capsules) bullet.removeCollisionObject(&c);
}

// Each in a world of its own with the same boxes (or none: on open ground both do exactly the
// same Bullet calls, which isolates what the engine adds).
void BM_Move256Capsules_Bare(benchmark::State& state) {
    static Scene scene;
    MoveBare(state, scene);
}
void BM_Move256Capsules_CharacterController(benchmark::State& state) {
    static Scene scene;
    MoveCharacters(state, scene);
}
void BM_Move256CapsulesOpenGround_Bare(benchmark::State& state) {
    // With no boxes only the floor is left, so sideways sweeps can meet nothing but other
    // capsules.
    static Scene scene(0);
    MoveBare(state, scene);
}
void BM_Move256CapsulesOpenGround_CharacterController(benchmark::State& state) {
    static Scene scene(0);
    MoveCharacters(state, scene);
}

// ---- A frame ------------------------------------------------------------------------------------

/// What 1,000 static colliders and 256 capsules standing in triggers cost a frame when nothing
/// moves: the fixed step (pairs, triggers) and the colliders' place in the frame's loops.
void BM_FrameWith1000StaticCollidersAnd256CapsulesInTriggers(benchmark::State& state) {
    static Scene scene;
    std::vector<GameObject*> added;
    for (int i = 0; i < kCapsules; ++i) {
        GameObject& go = scene.world.CreateObject("capsule");
        go.GetTransform().SetPosition(Walkers::Start(i) + Vector3(0, 20, 0));  // above the boxes
        go.AddComponent<CharacterController>();
        GameObject& zone = scene.world.CreateObject("zone");
        zone.GetTransform().SetPosition(Walkers::Start(i) + Vector3(0, 21, 0));
        zone.AddComponent<BoxCollider>().SetIsTrigger(true);
        added.push_back(&go), added.push_back(&zone);
    }
    // Lets the work of newly added objects and first trigger contacts happen before the allocation
    // count is read.
    for (int i = 0; i < 3; ++i) scene.world.Step(kFrame);
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        scene.world.Step(0.02f);  // one fixed step per frame
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(frames);
    for (GameObject* go : added) scene.world.DestroyImmediate(*go);
}

// The unit only sets how the time of an iteration is printed, here a batch of 10,000 queries, and
// for the move benchmarks 256 moves.
BENCHMARK(BM_Ray3m_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ray3m_Raycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ray50m_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ray50m_Raycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereOverlap_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereOverlap_CheckSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereOverlap_OverlapSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereSweep3m_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereSweep3m_SphereCast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleSweepShort_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move256Capsules_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move256Capsules_CharacterController)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move256CapsulesOpenGround_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move256CapsulesOpenGround_CharacterController)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWith1000StaticCollidersAnd256CapsulesInTriggers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
