// W1 "horde chase": N zombies of the shipped walker chase the player round a circle through a field
// of cubes, on the real game (level installer, pool, spawner, brains, agents with separation,
// ragdoll segments, animators), built as content is: a generated level in a copy of the shipped
// content. Per configuration: 60 warm-up frames of World::Step(1/60), then 1,000 timed frames.
// Counters: mean, p99 and max ms per frame (each frame timed into a reserved buffer), heap
// allocations per frame (ours, Bullet's and Detour's), path queries per frame, the navigation
// mesh's polygons, the heap in use of the loaded level (glibc's mallinfo2), and the frame's split
// (physics, container ticks, agents, the rest).
//
// Beside it, in the same run, its bare twin ("bare_" counters and "ratio", game over twin): the
// level in a btCollisionWorld, a plain Recast bake with the same settings, and N capsules at the
// same points chasing the player's capsule, driven alike, by collide-and-slide: each re-paths on
// its staggered 0.5 s timer (nearest polygons, findPath, findStraightPath) and heads every frame at
// 3 m/s for its next corner, with gravity, sliding against the level, the player and each other.
//
// Levels: a 100 x 100 m floor (top at y = 0) and an n x n grid over x, z in [-45, 45], cell (i, j)
// centred at (-45 + 90 (i + 1/2) / n, ...), empty when (i + j) mod 3 = 0, else a cube on the floor.
// L1: n = 12, 2 m cubes; L2: n = 39, 1 m cubes. The mesh is baked at load for radius 0.4, height
// 1.8, climb 0.4, 0.2 m cells.
//
// In the same level with 256 standing zombies: the player's combat tick with nothing in reach
// beside a bare Bullet ray, the bar group's pass with eight bars shown, and the heap per zombie
// with the bars' share of it.

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <DetourAlloc.h>
#include <DetourNavMeshQuery.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/BareRecast.h"
#include "engine/content/SceneManager.h"
#include "engine/di/Contexts.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/PhysicsWorld.h"
#include "engine/scenes/SceneWiring.h"
#include "game/combat/PlayerCombat.h"
#include "game/entities/Player.h"
#include "game/entities/Zombie.h"
#include "game/entities/ZombieSpawner.h"
#include "game/vitals/EnemyProgressbar.h"
#include "game/vitals/Health.h"
#include "tests/game/ProjectFixture.h"

namespace {

using Engine::Vector3;
using nlohmann::json;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUp = 60;
constexpr int kTimed = 1000;

// ---- Counting the libraries' allocations --------------------------------------------------------

// Bullet's heap is the physics module's pool, whose fresh blocks come from operator new (counted);
// Detour's goes through a counting hook.
std::atomic<std::uint64_t> g_detourAllocations{0};

void* DetourAlloc(size_t size, dtAllocHint) {
    ++g_detourAllocations;
    return std::malloc(size);
}
void DetourFree(void* memory) { std::free(memory); }

std::uint64_t Allocations() { return Bench::AllocationCount() + g_detourAllocations.load(); }

/// The heap in use, Bullet's blocks held for reuse left out.
std::size_t HeapInUse() { return mallinfo2().uordblks - Engine::Internal::BulletIdleBytes(); }

// ---- The level ----------------------------------------------------------------------------------

struct Level {
    int n;
    float cube;
};
constexpr Level kL1{12, 2.0f};
constexpr Level kL2{39, 1.0f};

Vector3 CellCentre(const Level& level, int i, int j) {
    const float step = 90.0f / static_cast<float>(level.n);
    return {-45.0f + step * (static_cast<float>(i) + 0.5f), 0.0f, -45.0f + step * (static_cast<float>(j) + 0.5f)};
}

bool FreeForAnAgent(const Level& level, const Vector3& p) {
    for (int i = 0; i < level.n; ++i)
        for (int j = 0; j < level.n; ++j) {
            if ((i + j) % 3 == 0) continue;
            const Vector3 c = CellCentre(level, i, j);
            const float reach = level.cube * 0.5f + 0.6f;  // the agent's radius and the mesh's margin
            if (std::abs(p.x - c.x) < reach && std::abs(p.z - c.z) < reach) return false;
        }
    return true;
}

json Box(const std::string& name, const Vector3& centre, const Vector3& size) {
    return {{"name", name},
            {"transform", {{"position", {centre.x, centre.y, centre.z}}, {"scale", {size.x, size.y, size.z}}}},
            {"components", json::array({{{"$type", "BoxCollider"}}, {{"$type", "NavigationStatic"}}})}};
}

/// N points at a uniform angle and distance 15-45 m from the origin, clear of the cubes.
std::vector<Vector3> SpawnPoints(const Level& level, int zombies) {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), distance(15.0f, 45.0f);
    std::vector<Vector3> points;
    while (static_cast<int>(points.size()) < zombies) {
        const float a = angle(random), d = distance(random);
        const Vector3 p(d * std::cos(a), 0.0f, d * std::sin(a));
        if (FreeForAnAgent(level, p) && std::abs(p.x) <= 49 && std::abs(p.z) <= 49) points.push_back(p);
    }
    return points;
}

/// Calls `box(centre, size)` for the floor and every cube.
template <class F>
void ForEachBox(const Level& level, F&& box) {
    box(Vector3(0, -0.5f, 0), Vector3(100, 1, 100));
    for (int i = 0; i < level.n; ++i)
        for (int j = 0; j < level.n; ++j)
            if ((i + j) % 3 != 0) box(CellCentre(level, i, j) + Vector3(0, level.cube * 0.5f, 0), Vector3(level.cube));
}

json LevelScene(const Level& level, int zombies, const std::vector<Vector3>& spawnPoints) {
    json objects = json::array();
    // The camera the player's head drives, as in every shipped level (the bars face it).
    objects.push_back({{"name", "Main Camera"}, {"tag", "MainCamera"}, {"components", json::array({{{"$type", "Camera"}}})}});
    objects.push_back({{"name", "Context"},
                       {"components",
                        json::array({{{"$type", "SceneContext"},
                                      {"Installers", json::array({{{"$ref", "Context"}, {"$component", "LevelInstaller"}}})}},
                                     {{"$type", "LevelInstaller"},
                                      {"_zombieTemplates", json::array({{{"$template", "templates/Walker.json"}}})},
                                      {"_zombiePoolCapacity", zombies},
                                      {"_zombieStats", "stats/BenchZombie.json"}}})}});
    ForEachBox(level, [&](const Vector3& centre, const Vector3& size) {
        objects.push_back(Box(objects.size() == 2 ? "Floor" : "Cube", centre, size));
    });
    objects.push_back({{"name", "Bake"},
                       {"components", json::array({{{"$type", "NavMeshBake"},
                                                    {"Settings",
                                                     {{"AgentRadius", 0.4}, {"AgentHeight", 1.8}, {"AgentClimb", 0.4},
                                                      {"CellSize", 0.2}}}}})}});
    objects.push_back({{"$template", "templates/Player.json"}, {"name", "Player"}, {"transform", {{"position", {0, 0.08, 0}}}}});
    // The walkers carry health bars, which need the level's bar group.
    objects.push_back({{"name", "Bars"}, {"components", json::array({{{"$type", "EnemyProgressbarGroup"}}})}});
    json points = json::array(), refs = json::array();
    for (std::size_t k = 0; k < spawnPoints.size(); ++k) {
        const Vector3& p = spawnPoints[k];
        const std::string name = "Point " + std::to_string(k + 1);
        points.push_back({{"name", name}, {"transform", {{"position", {p.x, p.y, p.z}}}}});
        refs.push_back({{"$ref", "Spawner/" + name}});
    }
    objects.push_back({{"name", "Spawner"},
                       {"components", json::array({{{"$type", "NewZombieSpawner"},
                                                    {"_spawnPoints", refs},
                                                    {"_spawnOnAwake", true},
                                                    {"_alwaysViewPlayer", true},
                                                    {"_enableBrainOnSpawn", true}}})},
                       {"children", points}});
    return {{"$type", "Scene"}, {"objects", objects}};
}

/// A copy of the shipped content with the generated level as its only scene; `bars` false takes
/// the health bar off the walker (to weigh what the bars cost).
std::string WriteContent(const Level& level, int zombies, const std::vector<Vector3>& spawnPoints, bool bars = true) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("velkor_w1_" + std::to_string(level.n) + "_" + std::to_string(zombies) +
                                                       (bars ? "" : "_bare"));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* folder : {"templates", "stats", "settings", "animation", "animations", "sounds", "input", "project", "items",
                               "materials", "timelines", "signals", "ui"})
        fs::copy(fs::path(VELKOR_CONTENT_DIR) / folder, root / folder, fs::copy_options::recursive);
    json stats = json::parse(std::ifstream(root / "stats/Zombie.json"));
    stats["AttackDamage"]["_baseValue"] = 0;  // the player never dies
    std::ofstream(root / "stats/BenchZombie.json") << stats.dump(1);
    if (!bars) {
        json walker = json::parse(std::ifstream(root / "templates/Walker.json"));
        json kept = json::array();
        for (const json& child : walker["root"]["children"])
            if (child.value("name", "") != "BarAnchor") kept.push_back(child);
        walker["root"]["children"] = kept;
        std::ofstream(root / "templates/Walker.json") << walker.dump(1);
    }
    fs::create_directories(root / "levels");
    std::ofstream(root / "levels/W1.json") << LevelScene(level, zombies, spawnPoints).dump();
    std::ofstream(root / "build.json") << R"({"scenes": ["levels/W1.json"]})";
    return root.string();
}

/// A generated level loaded as velkor loads it, in a project of its own over its own copy of the
/// content (removed with it), its zombies spawned but not yet stepped.
class LoadedLevel {
public:
    LoadedLevel(const Level& level, int zombies, const std::vector<Vector3>& points, bool bars = true)
        : m_content(WriteContent(level, zombies, points, bars)) {
        // The generated level's own content root from the start: the build list is read with the project.
        m_project = std::make_unique<Velkor::Testing::Project>(Velkor::Testing::Open(m_content + "/store.sqlite"), m_content);
        Engine::World& world = m_project->world;
        world.Module<Engine::SceneWiring>();
        std::string error;
        auto axes = Engine::LoadInputAxes(m_content + "/input/InputAxes.json", error);
        world.Module<Engine::Input>().SetAxes(std::move(*axes));
        m_heapBefore = HeapInUse();
        const auto load = world.Module<Engine::SceneManager>().LoadSceneNow(std::string_view("levels/W1.json"));
        if (!load->IsDone()) return;
        m_player = world.FindObjectOfType<Velkor::EntitySystem::Player>();
        m_spawner = world.FindObjectOfType<NewZombieSpawner>();
    }
    ~LoadedLevel() {
        m_project.reset();
        std::filesystem::remove_all(m_content);
    }
    LoadedLevel(const LoadedLevel&) = delete;
    LoadedLevel& operator=(const LoadedLevel&) = delete;

    bool Loaded() const { return m_player && m_spawner; }
    Engine::World& World() { return m_project->world; }
    Velkor::EntitySystem::Player& Player() { return *m_player; }
    NewZombieSpawner& Spawner() { return *m_spawner; }
    /// Bytes of heap in use now beyond what was before the load.
    std::size_t Heap() const { return HeapInUse() - m_heapBefore; }

private:
    std::string m_content;
    std::unique_ptr<Velkor::Testing::Project> m_project;
    Velkor::EntitySystem::Player* m_player = nullptr;
    NewZombieSpawner* m_spawner = nullptr;
    std::size_t m_heapBefore = 0;
};

// ---- The player's driver ------------------------------------------------------------------------

/// Moves the player's capsule round a circle of about 13.3 m through the origin at 4 m/s, falling
/// at 9.8 m/s² until it lands; control is off.
class Driver final : public Engine::Cloneable<Driver> {
public:
    Engine::CharacterController* capsule = nullptr;
    float fall = 0.0f;
    void Update() override {
        const float t = static_cast<float>(GetWorld().GetTime().TimeSinceStart()), dt = GetWorld().GetTime().DeltaTime();
        fall -= 9.8f * dt;
        const Vector3 v(4.0f * std::cos(0.3f * t), fall, 4.0f * std::sin(0.3f * t));
        const auto flags = capsule->Move(v * dt);
        if ((static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(Engine::CollisionFlags::Below)) != 0)
            fall = 0.0f;
    }
};

// ---- Figures ------------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// Mean, p99 and max of the frames, allocations and path queries per frame, as counters.
void Report(benchmark::State& state, const std::string& prefix, const std::vector<double>& frames,
            std::uint64_t allocations, std::uint64_t queries) {
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double f : frames) sum += f;
    const auto count = static_cast<double>(frames.size());
    state.counters[prefix + "mean_ms"] = sum / count;
    state.counters[prefix + "p99_ms"] = sorted[static_cast<std::size_t>(0.99 * (count - 1))];
    state.counters[prefix + "max_ms"] = sorted.back();
    state.counters[prefix + "allocs_per_frame"] = static_cast<double>(allocations) / count;
    state.counters[prefix + "queries_per_frame"] = static_cast<double>(queries) / count;
}

/// Splits the game's frames by module: physics, the containers' ticks (the zombies' brains and
/// combat, the player's controller), the agents.
struct Split final : Engine::FrameProbe {
    Clock::time_point entered;
    double physics = 0, containers = 0, agents = 0;
    void Enter(Engine::FrameSlot, const Engine::FrameHook&) override { entered = Clock::now(); }
    void Leave(Engine::FrameSlot, const Engine::FrameHook& hook) override {
        const double ms = Ms(Clock::now() - entered);
        const std::type_info& type = typeid(hook);
        if (type == typeid(Engine::Physics)) physics += ms;
        else if (type == typeid(Engine::DI::Contexts)) containers += ms;
        else if (type == typeid(Engine::Navigation)) agents += ms;
    }
};

// ---- The game side ------------------------------------------------------------------------------

/// The timed frames' mean, for the ratio to the twin.
double GameSide(benchmark::State& state, const Level& level, int zombies, const std::vector<Vector3>& points) {
    LoadedLevel loaded(level, zombies, points);
    if (!loaded.Loaded()) {
        state.SkipWithError("the level did not load");
        return 0;
    }
    Engine::World& world = loaded.World();
    auto* player = &loaded.Player();
    player->DisableControl();
    player->Head()->SetLocalRotation(Engine::Math::Euler({-80, 0, 0}));
    auto& driver = player->GetGameObject().AddComponent<Driver>();
    driver.capsule = player->GetGameObject().GetComponent<Engine::CharacterController>();
    auto* spawner = &loaded.Spawner();
    auto staggered = spawner->OnSpawnE.SubscribeScoped(
        [&world](Velkor::EntitySystem::Zombie& z) { z.AI().Timer = world.GetRandom().Range(0.0f, 0.49999f); });

    for (int i = 0; i < kWarmUp; ++i) world.Step(kFrame);
    // The level with its pool and spawned zombies; the difference between two sizes of horde gives
    // the heap per zombie.
    state.counters["level_heap_kb"] = static_cast<double>(loaded.Heap()) / 1024.0;
    const auto& horde = spawner->Zombies();
    std::vector<float> timers(horde.size());
    std::vector<double> frames;
    frames.reserve(kTimed);
    Split split;
    world.SetFrameProbe(&split);
    std::uint64_t allocations = 0, queries = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < horde.size(); ++k) timers[k] = horde[k]->AI().Timer;
        const std::uint64_t before = Allocations();
        const auto start = Clock::now();
        world.Step(kFrame);
        frames.push_back(Ms(Clock::now() - start));
        allocations += Allocations() - before;
        // A brain that went to the player has its timer set back to the full interval.
        for (std::size_t k = 0; k < horde.size(); ++k) queries += horde[k]->AI().Timer > timers[k] ? 1 : 0;
    }
    world.SetFrameProbe(nullptr);
    Report(state, "", frames, allocations, queries);
    double total = 0;
    for (double f : frames) total += f;
    const auto perFrame = [&](double ms) { return ms / static_cast<double>(frames.size()); };
    state.counters["physics_ms"] = perFrame(split.physics);
    state.counters["containers_ms"] = perFrame(split.containers);
    state.counters["agents_ms"] = perFrame(split.agents);
    state.counters["rest_ms"] = perFrame(total - split.physics - split.containers - split.agents);
    state.counters["polygons"] = world.Module<Engine::Navigation>().GetNavMesh()->PolygonCount();
    state.counters["zombies"] = static_cast<double>(horde.size());
    return perFrame(total);
}

// ---- The bare twin ------------------------------------------------------------------------------

constexpr float kRadius = 0.4f, kHeight = 1.8f, kSkin = 0.01f, kSpeed = 3.0f, kRepath = 0.5f, kGravity = 9.8f;
constexpr int kMaxPolygons = 256, kMaxCorners = 32;

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }

/// A sweep that passes over the capsule it moves.
struct SweepOthers final : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* moving;
    SweepOthers(const btCollisionObject* capsule, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), moving(capsule) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != moving && ClosestConvexResultCallback::needsCollision(proxy);
    }
};

class Twin {
public:
    Twin(const Level& level, const std::vector<Vector3>& points) {
        Engine::NavMeshBuildInput input;
        ForEachBox(level, [&](const Vector3& centre, const Vector3& size) {
            input.AddBox(centre, size * 0.5f);
            auto& shape = m_boxes.emplace_back(std::make_unique<btBoxShape>(Bt(size * 0.5f)));
            auto& box = m_statics.emplace_back(std::make_unique<btCollisionObject>());
            box->setCollisionShape(shape.get());
            box->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(centre)));
            box->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            m_world.addCollisionObject(box.get(), btBroadphaseProxy::StaticFilter,
                                       btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        });
        Engine::NavMeshBuildSettings settings;
        settings.AgentRadius = kRadius;
        settings.AgentHeight = kHeight;
        settings.AgentClimb = 0.4f;
        settings.CellSize = 0.2f;
        m_mesh = Bench::BareRecastBake(input, settings);
        if (!m_mesh || dtStatusFailed(m_query.init(m_mesh, 2048))) return;
        m_polygons = static_cast<const dtNavMesh*>(m_mesh)->getTile(0)->header->polyCount;

        Add(Vector3(0, 0.08f, 0));  // the player
        std::mt19937 random(1);
        std::uniform_real_distribution<float> stagger(0.0f, kRepath);
        for (const Vector3& p : points) Add(p + Vector3(0, 0.02f, 0)).timer = stagger(random);
    }
    ~Twin() {
        for (auto& body : m_bodies) m_world.removeCollisionObject(&body->object);
        for (auto& box : m_statics) m_world.removeCollisionObject(box.get());
        dtFreeNavMesh(m_mesh);
    }
    Twin(const Twin&) = delete;
    Twin& operator=(const Twin&) = delete;

    bool Baked() const { return m_mesh != nullptr; }
    int Polygons() const { return m_polygons; }
    std::uint64_t Queries() const { return m_queries; }

    void Step(float dt) {
        m_time += dt;
        Body& player = *m_bodies[0];
        const float t = static_cast<float>(m_time);
        Walk(player, btVector3(4.0f * std::cos(0.3f * t), 0, 4.0f * std::sin(0.3f * t)), dt);
        for (std::size_t k = 1; k < m_bodies.size(); ++k) {
            Body& zombie = *m_bodies[k];
            zombie.timer -= dt;
            if (zombie.timer <= 0.0f) {
                Repath(zombie, Feet(player));
                zombie.timer += kRepath;
            }
            const btVector3 feet = Feet(zombie);
            while (zombie.next < zombie.cornerCount && Across(zombie.Corner(zombie.next), feet) <= 0.3f) ++zombie.next;
            btVector3 heading(0, 0, 0);
            if (zombie.next < zombie.cornerCount) {
                heading = zombie.Corner(zombie.next) - feet;
                heading.setY(0);
                heading *= kSpeed / heading.length();
            }
            Walk(zombie, heading, dt);
        }
    }

private:
    struct Body {
        btCollisionObject object;
        float fall = 0.0f;
        float timer = 0.0f;
        int cornerCount = 0, next = 0;
        float corners[kMaxCorners * 3];
        btVector3 Corner(int i) const { return {corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]}; }
    };

    static btVector3 Feet(const Body& body) {
        return body.object.getWorldTransform().getOrigin() - btVector3(0, kHeight * 0.5f, 0);
    }
    static float Across(const btVector3& a, const btVector3& b) {
        return std::hypot(a.x() - b.x(), a.z() - b.z());
    }

    Body& Add(const Vector3& feet) {
        Body& body = *m_bodies.emplace_back(std::make_unique<Body>());
        body.object.setCollisionShape(&m_capsule);
        body.object.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(feet) + btVector3(0, kHeight * 0.5f, 0)));
        m_world.addCollisionObject(&body.object);
        return body;
    }

    void Repath(Body& zombie, const btVector3& target) {
        ++m_queries;
        zombie.cornerCount = zombie.next = 0;
        const float extents[3] = {2, 4, 2};
        const btVector3 feet = Feet(zombie);
        const float from[3] = {feet.x(), feet.y(), feet.z()}, to[3] = {target.x(), target.y(), target.z()};
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        m_query.findNearestPoly(from, extents, &m_filter, &startRef, start);
        m_query.findNearestPoly(to, extents, &m_filter, &endRef, end);
        if (!startRef || !endRef) return;
        int count = 0;
        m_query.findPath(startRef, endRef, start, end, &m_filter, m_polys, &count, kMaxPolygons);
        if (count == 0) return;
        if (m_polys[count - 1] != endRef) {  // partial: as near as the last polygon gets
            float clamped[3];
            m_query.closestPointOnPoly(m_polys[count - 1], end, clamped, nullptr);
            std::copy(clamped, clamped + 3, end);
        }
        m_query.findStraightPath(start, end, m_polys, count, zombie.corners, m_flags, nullptr, &zombie.cornerCount,
                                 kMaxCorners);
    }

    /// A frame of walking at `velocity` with gravity: collide and slide, at most three sweeps;
    /// ground (a normal with y > 0.7) ends the fall.
    void Walk(Body& body, const btVector3& velocity, float dt) {
        body.fall -= kGravity * dt;
        btVector3 delta = (velocity + btVector3(0, body.fall, 0)) * dt;
        btVector3 at = body.object.getWorldTransform().getOrigin();
        const btQuaternion& q = btQuaternion::getIdentity();
        for (int sweep = 0; sweep < 3 && delta.length2() > 1e-12f; ++sweep) {
            SweepOthers hit(&body.object, at, at + delta);
            m_world.convexSweepTest(&m_capsule, btTransform(q, at), btTransform(q, at + delta), hit);
            if (!hit.hasHit()) {
                at += delta;
                break;
            }
            const float length = delta.length();
            const float travel = std::max(0.0f, hit.m_closestHitFraction * length - kSkin);
            at += delta * (travel / length);
            const btVector3& normal = hit.m_hitNormalWorld;
            if (normal.y() > 0.7f) body.fall = 0.0f;
            delta *= 1.0f - travel / length;
            delta -= normal * delta.dot(normal);
        }
        body.object.getWorldTransform().setOrigin(at);
        m_world.updateSingleAabb(&body.object);
    }

    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher{&m_configuration};
    btDbvtBroadphase m_broadphase;
    btCollisionWorld m_world{&m_dispatcher, &m_broadphase, &m_configuration};
    btCapsuleShape m_capsule{kRadius, kHeight - 2.0f * kRadius};
    std::vector<std::unique_ptr<btBoxShape>> m_boxes;
    std::vector<std::unique_ptr<btCollisionObject>> m_statics;
    std::vector<std::unique_ptr<Body>> m_bodies;
    dtNavMesh* m_mesh = nullptr;
    dtNavMeshQuery m_query;
    dtQueryFilter m_filter;
    dtPolyRef m_polys[kMaxPolygons];
    unsigned char m_flags[kMaxCorners];
    int m_polygons = 0;
    std::uint64_t m_queries = 0;
    double m_time = 0;
};

/// The twin's timed frames' mean.
double TwinSide(benchmark::State& state, const Level& level, const std::vector<Vector3>& points) {
    Twin twin(level, points);
    if (!twin.Baked()) {
        state.SkipWithError("the bare bake failed");
        return 0;
    }
    for (int i = 0; i < kWarmUp; ++i) twin.Step(kFrame);
    std::vector<double> frames;
    frames.reserve(kTimed);
    std::uint64_t allocations = 0;
    const std::uint64_t queriesBefore = twin.Queries();
    for (int i = 0; i < kTimed; ++i) {
        const std::uint64_t before = Allocations();
        const auto start = Clock::now();
        twin.Step(kFrame);
        frames.push_back(Ms(Clock::now() - start));
        allocations += Allocations() - before;
    }
    Report(state, "bare_", frames, allocations, twin.Queries() - queriesBefore);
    state.counters["bare_polygons"] = twin.Polygons();
    return state.counters["bare_mean_ms"];
}

void HordeChase(benchmark::State& state, Level level) {
    const int zombies = static_cast<int>(state.range(0));
    dtAllocSetCustom(DetourAlloc, DetourFree);
    const std::vector<Vector3> points = SpawnPoints(level, zombies);
    const double game = GameSide(state, level, zombies, points);
    if (state.error_occurred()) return;
    const double bare = TwinSide(state, level, points);
    if (bare > 0) state.counters["ratio"] = game / bare;
}

// ---- The figure's own heap -----------------------------------------------------------------------

/// The heap of 256 bare figures built in code, per figure: a root over seven segments (hips,
/// chest and head boxes, arm and leg capsules), each a trigger collider on a kinematic body; the
/// share of a zombie's heap that is its body's colliders rather than the game around them.
void FigureHeap(benchmark::State& state) {
    constexpr int kFigures = 256;
    Engine::World world;
    world.Module<Engine::Physics>();  // its buffers are the world's, not the figures'
    world.Step(kFrame);
    const std::size_t before = HeapInUse();
    for (int f = 0; f < kFigures; ++f) {
        Engine::GameObject& root = world.CreateObject("Figure");
        root.GetTransform().SetPosition(Vector3(static_cast<float>(f % 16) * 3.0f, 0, static_cast<float>(f / 16) * 3.0f));
        const auto segment = [&](const char* name, const Vector3& at) -> Engine::GameObject& {
            Engine::GameObject& go = world.CreateObject(name, &root.GetTransform());
            go.GetTransform().SetLocalPosition(at);
            go.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
            return go;
        };
        for (const auto& [name, at] : {std::pair{"Hips", Vector3(0, 1.0f, 0)}, {"Chest", Vector3(0, 1.35f, 0)},
                                       {"Head", Vector3(0, 1.7f, 0)}})
            segment(name, at).AddComponent<Engine::BoxCollider>().SetIsTrigger(true);
        for (const auto& [name, at] : {std::pair{"ArmL", Vector3(-0.3f, 1.3f, 0)}, {"ArmR", Vector3(0.3f, 1.3f, 0)},
                                       {"LegL", Vector3(-0.12f, 0.45f, 0)}, {"LegR", Vector3(0.12f, 0.45f, 0)}})
            segment(name, at).AddComponent<Engine::CapsuleCollider>().SetIsTrigger(true);
    }
    world.Step(kFrame);
    const double perFigure = static_cast<double>(HeapInUse() - before) / kFigures / 1024.0;
    for (auto _ : state) benchmark::DoNotOptimize(perFigure);
    state.counters["figure_heap_kb"] = perFigure;
}

// ---- The player's combat and the bar group, in the horde's level --------------------------------

constexpr int kHorde = 256;

void CountLibraryAllocations() { dtAllocSetCustom(DetourAlloc, DetourFree); }

/// Stops every brain and agent of the level, and levels the player's gaze (along +Z).
void StandStill(LoadedLevel& loaded) {
    Engine::World& world = loaded.World();
    loaded.Player().DisableControl();
    world.Step(kFrame);
    for (Velkor::EntitySystem::Zombie* zombie : loaded.Spawner().Zombies()) {
        zombie->AI().SetEnabledBrain(false);
        zombie->Agent()->ResetPath();
    }
    loaded.Player().Head()->SetLocalRotation(Engine::Math::Identity());
}

/// The 256 walkers of L1, loaded and standing still (null, the benchmark skipped, if it fails).
std::unique_ptr<LoadedLevel> StandingHorde(benchmark::State& state) {
    CountLibraryAllocations();
    auto loaded = std::make_unique<LoadedLevel>(kL1, kHorde, SpawnPoints(kL1, kHorde));
    if (!loaded->Loaded()) {
        state.SkipWithError("the level did not load");
        return nullptr;
    }
    StandStill(*loaded);
    return loaded;
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

/// The player's combat tick with nothing in reach (256 zombies standing 15-45 m out, cubes
/// around), beside one bare Bullet ray of the same length from the same point in the same Bullet
/// world. Batches of both alternate, so that the machine's load falls on both alike; "ratio" is
/// the median batch's, combat over ray.
void CombatTick(benchmark::State& state) {
    const std::unique_ptr<LoadedLevel> horde = StandingHorde(state);
    if (!horde) return;
    LoadedLevel& loaded = *horde;
    Engine::World& world = loaded.World();
    for (int i = 0; i < 3; ++i) world.Step(kFrame);
    Velkor::CombatSystem::PlayerCombat& combat = loaded.Player().Combat();
    int swings = 0;
    auto counted = combat.OnAttack.SubscribeScoped([&swings](float) { ++swings; });
    const Engine::Transform& head = *loaded.Player().Head();
    const Vector3 eye = head.Position();
    const btVector3 from = Bt(eye), to = Bt(eye + head.Forward() * combat.CurrentWeapon()->AttackDistance);
    btCollisionWorld& bullet = world.Module<Engine::Physics>().Impl().Bullet();

    constexpr int kBatch = 64;
    std::vector<double> game, bare;
    game.reserve(static_cast<std::size_t>(state.max_iterations));
    bare.reserve(static_cast<std::size_t>(state.max_iterations));
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = Allocations();
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) combat.Tick();
        const auto ticked = Clock::now();
        allocations += Allocations() - before;
        for (int i = 0; i < kBatch; ++i) {
            btCollisionWorld::ClosestRayResultCallback ray(from, to);
            bullet.rayTest(from, to, ray);
            benchmark::DoNotOptimize(ray.m_closestHitFraction);
        }
        const auto rayed = Clock::now();
        game.push_back(Ms(ticked - start) * 1e6 / kBatch);
        bare.push_back(Ms(rayed - ticked) * 1e6 / kBatch);
    }
    if (swings != 0) {
        state.SkipWithError("something came within reach");
        return;
    }
    state.counters["tick_ns"] = Median(game);
    state.counters["bare_ray_ns"] = Median(bare);
    state.counters["ratio"] = Median(game) / Median(bare);
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(game.size() * kBatch);
}

/// The bar group's pass after a frame's updates, with 256 zombies carrying bars and 8 of them
/// shown (hit, in a row 6 m ahead of the camera, none hidden by time: every one is aged, tested
/// against the view and cast at for occlusion), the crosshair's cast meeting the row.
void BarGroupFrame(benchmark::State& state) {
    const std::unique_ptr<LoadedLevel> horde = StandingHorde(state);
    if (!horde) return;
    LoadedLevel& loaded = *horde;
    Engine::World& world = loaded.World();
    const auto& zombies = loaded.Spawner().Zombies();
    constexpr int kShown = 8;
    for (int k = 0; k < kShown; ++k) zombies[static_cast<std::size_t>(k)]->Agent()->Warp(Vector3(-2.45f + 0.7f * static_cast<float>(k), 0, 6));
    for (int i = 0; i < 3; ++i) world.Step(kFrame);
    auto* group = world.FindObjectOfType<Velkor::VitalSystem::EnemyProgressbarGroup>();
    group->_viewTime = 1e9f;
    for (int k = 0; k < kShown; ++k) zombies[static_cast<std::size_t>(k)]->Health().ApplyDamage(1.0f);
    world.Step(kFrame);
    if (group->Showed().size() != kShown) {
        state.SkipWithError("the eight bars are not shown");
        return;
    }
    std::vector<double> frames;
    frames.reserve(static_cast<std::size_t>(state.max_iterations));
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = Allocations();
        const auto start = Clock::now();
        group->LateUpdate();
        frames.push_back(Ms(Clock::now() - start));
        allocations += Allocations() - before;
    }
    // Every pass aged the bars, and none was hidden.
    if (group->Showed().size() != kShown || group->Showed().front()->Time < 0.5f * kFrame * static_cast<float>(frames.size())) {
        state.SkipWithError("the passes did not age the eight bars");
        return;
    }
    Report(state, "", frames, allocations, 0);
    state.counters.erase("queries_per_frame");
    state.counters["shown"] = static_cast<double>(group->Showed().size());
}

/// The heap per zombie of the horde's level after its warm-up (256 walkers against 16), and the
/// bars' share of it (256 walkers with their bars against 256 without).
void ZombieHeap(benchmark::State& state) {
    CountLibraryAllocations();
    const auto heap = [](int zombies, bool bars) -> double {
        LoadedLevel loaded(kL1, zombies, SpawnPoints(kL1, zombies), bars);
        if (!loaded.Loaded()) return -1;
        loaded.Player().DisableControl();
        for (int i = 0; i < kWarmUp; ++i) loaded.World().Step(kFrame);
        return static_cast<double>(loaded.Heap()) / 1024.0;
    };
    const double few = heap(16, true), many = heap(kHorde, true), bare = heap(kHorde, false);
    if (few < 0 || many < 0 || bare < 0) {
        state.SkipWithError("a level did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(many);
    state.counters["zombie_heap_kb"] = (many - few) / (kHorde - 16);
    state.counters["bar_heap_kb"] = (many - bare) / kHorde;
}

BENCHMARK(FigureHeap)->Iterations(1);
BENCHMARK(ZombieHeap)->Iterations(1);
BENCHMARK(CombatTick)->Iterations(2000);
BENCHMARK(BarGroupFrame)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HordeChase, L1, kL1)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(kTimed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HordeChase, L2, kL2)->Arg(256)->Iterations(kTimed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
