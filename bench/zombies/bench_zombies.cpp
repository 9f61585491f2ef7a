// W1 "horde chase": N zombies of the shipped walker chase the player round a circle through a field
// of cubes, on the real game (level installer, pool, spawner, brains, agents with separation,
// ragdoll segments, animators), built as content is: a generated level in a copy of the shipped
// content. Per configuration: 60 warm-up frames of World::Step(1/60), then 1,000 timed frames.
// Counters: mean, p99 and max ms per frame (each frame timed into a reserved buffer), heap
// allocations per frame (ours, Bullet's and Detour's), the navigation mesh's polygons, and the
// heap in use of the loaded level (glibc's mallinfo2).
//
// Levels: a 100 x 100 m floor (top at y = 0) and an n x n grid over x, z in [-45, 45], cell (i, j)
// centred at (-45 + 90 (i + 1/2) / n, ...), empty when (i + j) mod 3 = 0, else a cube on the floor.
// L1: n = 12, 2 m cubes; L2: n = 39, 1 m cubes. The mesh is baked at load for radius 0.4, height
// 1.8, climb 0.4, 0.2 m cells.

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <DetourAlloc.h>
#include <malloc.h>
#include <LinearMath/btAlignedAllocator.h>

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
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/content/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/CharacterController.h"
#include "engine/scenes/SceneWiring.h"
#include "game/entities/Player.h"
#include "game/entities/ZombieSpawner.h"
#include "tests/game/ProjectFixture.h"

namespace {

using Engine::Vector3;
using nlohmann::json;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUp = 60;
constexpr int kTimed = 1000;

// ---- Counting the libraries' allocations --------------------------------------------------------

std::atomic<std::uint64_t> g_libraryAllocations{0};

void* BulletAlloc(size_t size) {
    ++g_libraryAllocations;
    return std::malloc(size);  // Bullet aligns within what it asks for
}
void BulletFree(void* memory) { std::free(memory); }
void* DetourAlloc(size_t size, dtAllocHint) {
    ++g_libraryAllocations;
    return std::malloc(size);
}
void DetourFree(void* memory) { std::free(memory); }

std::uint64_t Allocations() { return Bench::AllocationCount() + g_libraryAllocations.load(); }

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

json LevelScene(const Level& level, int zombies) {
    json objects = json::array();
    objects.push_back({{"name", "Context"},
                       {"components",
                        json::array({{{"$type", "SceneContext"},
                                      {"Installers", json::array({{{"$ref", "Context"}, {"$component", "LevelInstaller"}}})}},
                                     {{"$type", "LevelInstaller"},
                                      {"_zombieTemplates", json::array({{{"$template", "templates/Walker.json"}}})},
                                      {"_zombiePoolCapacity", zombies},
                                      {"_zombieStats", "stats/BenchZombie.json"}}})}});
    objects.push_back(Box("Floor", {0, -0.5f, 0}, {100, 1, 100}));
    for (int i = 0; i < level.n; ++i)
        for (int j = 0; j < level.n; ++j)
            if ((i + j) % 3 != 0)
                objects.push_back(Box("Cube", CellCentre(level, i, j) + Vector3(0, level.cube * 0.5f, 0),
                                      Vector3(level.cube)));
    objects.push_back({{"name", "Bake"},
                       {"components", json::array({{{"$type", "NavMeshBake"},
                                                    {"Settings",
                                                     {{"AgentRadius", 0.4}, {"AgentHeight", 1.8}, {"AgentClimb", 0.4},
                                                      {"CellSize", 0.2}}}}})}});
    objects.push_back({{"$template", "templates/Player.json"}, {"name", "Player"}, {"transform", {{"position", {0, 0.08, 0}}}}});
    std::mt19937 random(1);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), distance(15.0f, 45.0f);
    json points = json::array(), refs = json::array();
    for (int k = 0; k < zombies; ++k) {
        Vector3 p;
        do {
            const float a = angle(random), d = distance(random);
            p = {d * std::cos(a), 0.0f, d * std::sin(a)};
        } while (!FreeForAnAgent(level, p) || std::abs(p.x) > 49 || std::abs(p.z) > 49);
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

/// A copy of the shipped content with the generated level as its only scene.
std::string WriteContent(const Level& level, int zombies) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("velkor_w1_" + std::to_string(level.n) + "_" + std::to_string(zombies));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* folder : {"templates", "stats", "settings", "animations", "sounds", "input", "project", "items"})
        fs::copy(fs::path(VELKOR_CONTENT_DIR) / folder, root / folder, fs::copy_options::recursive);
    json stats = json::parse(std::ifstream(root / "stats/Zombie.json"));
    stats["AttackDamage"]["_baseValue"] = 0;  // the player never dies
    std::ofstream(root / "stats/BenchZombie.json") << stats.dump(1);
    fs::create_directories(root / "levels");
    std::ofstream(root / "levels/W1.json") << LevelScene(level, zombies).dump();
    std::ofstream(root / "build.json") << R"({"scenes": ["levels/W1.json"]})";
    return root.string();
}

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

// ---- The game side ------------------------------------------------------------------------------

void HordeChase(benchmark::State& state, Level level) {
    const int zombies = static_cast<int>(state.range(0));
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    dtAllocSetCustom(DetourAlloc, DetourFree);
    const std::string content = WriteContent(level, zombies);
    const std::string store = content + "/store.sqlite";
    auto project = std::make_unique<Velkor::Testing::Project>(Velkor::Testing::Open(store));
    Engine::World& world = project->world;
    world.Module<Engine::ContentLibrary>().SetRoot(content);
    world.Module<Engine::SceneWiring>();
    std::string error;
    auto axes = Engine::LoadInputAxes(content + "/input/InputAxes.json", error);
    world.Module<Engine::Input>().SetAxes(std::move(*axes));
    const std::size_t heapBefore = mallinfo2().uordblks;
    const auto load = world.Module<Engine::SceneManager>().LoadSceneNow(std::string_view("levels/W1.json"));
    if (!load->IsDone()) {
        state.SkipWithError("the level did not load");
        return;
    }
    auto* player = world.FindObjectOfType<Velkor::EntitySystem::Player>();
    player->DisableControl();
    player->Head()->SetLocalRotation(Engine::Math::Euler({-80, 0, 0}));
    auto& driver = player->GetGameObject().AddComponent<Driver>();
    driver.capsule = player->GetGameObject().GetComponent<Engine::CharacterController>();
    auto* spawner = world.FindObjectOfType<NewZombieSpawner>();
    auto staggered = spawner->OnSpawnE.SubscribeScoped(
        [&world](Velkor::EntitySystem::Zombie& z) { z.AI().Timer = world.GetRandom().Range(0.0f, 0.49999f); });

    for (int i = 0; i < kWarmUp; ++i) world.Step(kFrame);
    // The level with its pool and spawned zombies; the difference between two sizes of horde gives
    // the heap per zombie.
    state.counters["level_heap_kb"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / 1024.0;
    std::vector<double> frames;
    frames.reserve(kTimed);
    const std::uint64_t allocationsBefore = Allocations();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Step(kFrame);
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const std::uint64_t allocations = Allocations() - allocationsBefore;
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double f : frames) sum += f;
    state.counters["mean_ms"] = sum / static_cast<double>(frames.size());
    state.counters["p99_ms"] = sorted[static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
    state.counters["max_ms"] = sorted.back();
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames.size());
    state.counters["polygons"] = world.Module<Engine::Navigation>().GetNavMesh()->PolygonCount();
    state.counters["zombies"] = static_cast<double>(spawner->Zombies().size());
    project.reset();
    std::filesystem::remove_all(content);
}

BENCHMARK_CAPTURE(HordeChase, L1, kL1)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(kTimed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HordeChase, L2, kL2)->Arg(256)->Iterations(kTimed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
