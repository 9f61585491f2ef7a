// Ten thousand deaths through a pool of four: once the pool has grown to cover the bodies still
// out, it makes nothing more and the heap stops growing.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "game/core/Settings.h"
#include "game/entities/Zombie.h"
#include "game/entities/ZombieDeath.h"
#include "game/entities/ZombieSpawner.h"
#include "tests/game/entities/LevelRun.h"

using namespace Velkor;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::size_t HeapInUse() { return mallinfo2().uordblks; }

TEST(ZombieSoak, TenThousandDeathsThroughAPoolOfFourLeaveThePoolAndTheHeapSteady) {
    Testing::LevelRun run("levels/tests/ZombieSoak.json", "soak");
    Engine::World& world = run.world;
    world.Step(kFrame);  // the bake
    auto* spawner = world.FindObjectOfType<ZombieSpawner>();
    ASSERT_NE(spawner, nullptr);
    // A death of about a quarter of a second in all, so that bodies are still out at the next rounds.
    auto& settings = world.Module<Engine::DI::Contexts>()
                         .NearestContainer(spawner->GetGameObject())
                         .Resolve<Installers::ZombieSettings>();
    auto* death = settings.DeadTemplate->GetComponent<EntitySystem::ZombieDeath>();
    death->_waitStart = 0.05f;
    death->_waitMiddle = 0.05f;
    death->_waitEnd = 0.05f;
    death->_height = 0.1f;
    death->_speed = 1.0f;

    world.Module<Engine::Trace>().SetOutput(nullptr);  // ten thousand deaths' worth of lines is not the point
    int despawns = 0;
    auto counted = spawner->OnDespawnE.SubscribeScoped([&](EntitySystem::Zombie&) { ++despawns; });

    const Engine::GameObject* group = world.Find("Zombies");
    ASSERT_NE(group, nullptr);
    const auto made = [&] { return group->GetTransform().ChildCount(); };
    int deaths = 0, madeAtThousand = 0, peak = 0;
    std::size_t highestEarly = 0, highestLate = 0;
    for (int round = 0; round < 2500; ++round) {
        spawner->Spawn();
        for (int frame = 0; frame < 3; ++frame) world.Step(kFrame);
        spawner->KillAll();
        for (int i = 0; i < 4; ++i) {
            ++deaths;
            if (deaths % 100 == 0) {
                const std::size_t heap = HeapInUse();
                if (std::getenv("VELKOR_SOAK_VERBOSE")) std::printf("%d %zu %d\n", deaths, heap, made());
                (deaths <= 1000 ? highestEarly : highestLate) = std::max(deaths <= 1000 ? highestEarly : highestLate, heap);
            }
            if (deaths == 1000) madeAtThousand = made();
        }
        peak = std::max(peak, made());
    }
    EXPECT_EQ(despawns, 10000);
    EXPECT_EQ(made(), madeAtThousand) << "no object made after the 1,000th death";
    // Bullet's pair cache grows in powers of two to the most pairs the ragdoll piles at the spawn
    // points ever made, and that high-water mark still creeps up a little after the 1,000th
    // death (6 KB of 2.6 MB here); a leak would grow with every death.
    constexpr std::size_t kPairCacheSlack = 16 * 1024;
    EXPECT_LE(highestLate, highestEarly + kPairCacheSlack) << "heap in use after the 1,000th death grew";
    std::printf("soak: pool peak %d objects; heap in use up to the 1,000th death at most %zu B, after %zu B\n", peak,
                highestEarly, highestLate);
}

}  // namespace
