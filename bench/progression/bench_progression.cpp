// Buffs and scene changes: the buff holder's tick, a buff starting and ending on a player with
// health, and a frame of a scene change under way in the game's own project.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/AdMediation.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/GameProject.h"
#include "game/entities/Player.h"
#include "game/progression/PlayerBuffing.h"
#include "game/progression/StatsBuff.h"
#include "game/ui/SceneChanger.h"
#include "game/vitals/Health.h"
#include "tests/game/ProjectFixture.h"

namespace {

using namespace Velkor;
using StatsSystem::ModifierData;
using StatsSystem::ModifierType;

constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<StatsBuff> Buff(float minutes) {
    auto buff = std::make_shared<StatsBuff>();
    buff->_time = minutes;
    buff->_moveSpeedModifier = ModifierData(0.5f, ModifierType::PercentAdd, 200);
    buff->_jumpHeightModifier = ModifierData(0.5f, ModifierType::Flat);
    buff->_maxHealthModifier = ModifierData(20, ModifierType::Flat);
    buff->_resistFallDmgModifier = ModifierData(0.1f, ModifierType::Flat);
    return buff;
}

struct PlayerStats {
    StatsSystem::Stats stats;
    PlayerStats() {
        stats.SetMoveSpeed(StatsSystem::Stat(5));
        stats.SetJumpHeight(StatsSystem::Stat(1.5f));
        stats.SetMaxHealth(StatsSystem::Stat(100));
        EntitySystem::Player::PlayerStats = &stats;
    }
    ~PlayerStats() { EntitySystem::Player::PlayerStats = nullptr; }
};

void Report(benchmark::State& state, std::uint64_t before, std::int64_t runs, const char* name) {
    state.counters[name] = static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(runs);
}

void BM_PlayerBuffingTickWith8Buffs(benchmark::State& state) {
    PlayerStats player;
    Engine::World world;
    world.Step(kFrame);  // a frame time to count down
    PlayerBuffing buffing(world);
    for (int i = 0; i < 8; ++i) buffing.AddBuff(Buff(1e6f));  // none runs out while measured
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t ticks = 0;
    for (auto _ : state) {
        buffing.Tick();
        ++ticks;
    }
    Report(state, before, ticks, "allocs_per_tick");
}
BENCHMARK(BM_PlayerBuffingTickWith8Buffs);

void BM_BuffStartAndEndOnAPlayerWithHealth(benchmark::State& state) {
    PlayerStats player;
    Engine::World world;
    PlayerBuffing buffing(world);
    VitalSystem::Health health;
    health.Construct(nullptr, player.stats);
    health.Initialize();
    const auto buff = Buff(1);
    buffing.AddBuff(buff);  // the modifiers and the stats' lists are made once
    buffing.RemoveBuff(buff);
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t runs = 0;
    for (auto _ : state) {
        buffing.AddBuff(buff);
        buffing.RemoveBuff(buff);
        ++runs;
    }
    benchmark::DoNotOptimize(health.Value());
    Report(state, before, runs, "allocs_per_start_and_end");
}
BENCHMARK(BM_BuffStartAndEndOnAPlayerWithHealth);

// The game's project over the shipped content in the Workshop, with a change to the Road under
// way: its load waits in the queue behind a held background load, so that every measured frame
// is a frame of the change polling its load and updating the loading screen.
void BM_FrameOfARunningSceneChange(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path storePath = fs::temp_directory_path() / ("velkor_bench_change_" + std::to_string(getpid()) + ".sqlite");
    fs::remove(storePath);
    {
        Engine::LogCapture quiet;
        Velkor::Testing::Project project(Velkor::Testing::Open(storePath.string()));
        Engine::World& world = project.world;
        world.Module<Engine::SceneWiring>();
        Engine::SceneManager& scenes = world.Module<Engine::SceneManager>();
        scenes.LoadSceneNow("levels/example.json");
        world.Step(kFrame);
        scenes.LoadSceneAsync("levels/first.json")->SetAllowSceneActivation(false);
        SceneChanger::ChangeScene("levels/example.json");
        for (int i = 0; i < 10; ++i) world.Step(kFrame);  // the held load is built; the change waits
        if (!SceneChanger::IsLoading()) {
            state.SkipWithError("the change is not under way");
            return;
        }
        const std::uint64_t before = Bench::AllocationCount();
        std::int64_t frames = 0;
        for (auto _ : state) {
            world.Step(kFrame);
            ++frames;
        }
        Report(state, before, frames, "allocs_per_frame");
    }
    fs::remove(storePath);
}
BENCHMARK(BM_FrameOfARunningSceneChange);

}  // namespace

BENCHMARK_MAIN();
