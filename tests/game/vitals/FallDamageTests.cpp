#include <gtest/gtest.h>

#include <vector>

#include "engine/services/Haptics.h"
#include "game/vitals/FallDamage.h"
#include "game/vitals/Health.h"
#include "tests/game/movement/MovementFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;

namespace {

// A player falling onto a floor, with its health and fall damage wired by hand.
struct FallRig : MovementRig {
    VitalSystem::Health health;
    Engine::RecordingHaptics haptics;
    Installers::VitalPlayerSettings vital;
    VitalSystem::FallDamage fallDamage;
    std::vector<float> damages;

    FallRig(float resistance, int floorLayer) {
        stats.SetResistanceFallDamage(StatsSystem::Stat(resistance));
        vital.ObstacleSafeFall = kSafe;
        health.Construct(nullptr, stats);
        health.Initialize();
        health.OnTakeDamage += [this](float, float damage) { damages.push_back(damage); };
        Floor(floorLayer);
    }
    // The fall begins at `height`; the descent is skipped so that the height lost is exact.
    void FallFrom(float height) {
        body.SetPosition(Vector3(0, height, 0));
        Start();
        fallDamage.Construct(stats, health, vital, movement, haptics);
        fallDamage.Initialize();
        Frames(1);
        EXPECT_TRUE(In<Movement::PlayerMovement::FallState>());
        body.SetPosition(Vector3(0, 0, 0));
        Frames(1);
    }
};

TEST(FallDamage, EachStepBeyondTheThresholdDealsTheDamageLessTheResistance) {
    struct Case {
        float height, resistance;
        int floor;
        std::vector<float> damages;
        int pulses;
    };
    for (const Case& c : std::vector<Case>{
             {12.5f, 0.25f, kGroundLayer, {22.5f}, 1},  // 1.5 steps of 5 m at 20 × 0.75
             {5.0f, 0.0f, kGroundLayer, {0.0f}, 1},     // exactly the threshold: counted, nothing beyond it
             {4.9f, 0.0f, kGroundLayer, {}, 0},         // short of it: nothing, not even a pulse
             {12.5f, 1.0f, kGroundLayer, {0.0f}, 1},    // full resistance: a hit of 0, still felt
             {12.5f, 1.5f, kGroundLayer, {0.0f}, 1},    // more than full never heals
             {12.5f, 0.0f, kSafeLayer, {}, 0},          // a fall-safe floor
         }) {
        FallRig rig(c.resistance, c.floor);
        rig.FallFrom(c.height);
        ASSERT_TRUE(rig.In<Movement::PlayerMovement::IdleState>()) << "landed from " << c.height;
        ASSERT_EQ(rig.damages.size(), c.damages.size()) << "from " << c.height;
        for (std::size_t i = 0; i < c.damages.size(); ++i) EXPECT_NEAR(rig.damages[i], c.damages[i], 1e-4f);
        EXPECT_EQ(rig.haptics.Played(), std::vector<Engine::HapticImpact>(c.pulses, Engine::HapticImpact::Heavy));
    }
}

TEST(FallDamage, ARealFallCountsTheHeightLostUntilTheGroundTestMeetsTheFloor) {
    FallRig rig(0.0f, kGroundLayer);
    float fallen = 0;
    rig.body.SetPosition(Vector3(0, 30, 0));
    rig.Start();
    rig.fallDamage.Construct(rig.stats, rig.health, rig.vital, rig.movement, rig.haptics);
    rig.fallDamage.Initialize();
    rig.movement.GetState<Movement::PlayerMovement::FallState>().OnDispose += [&](Movement::PlayerMovement::State& s) {
        fallen = static_cast<Movement::PlayerMovement::FallState&>(s).FallDistance();
    };
    rig.Seconds(3.0f);
    // The fall ends once the ground sphere, reaching 0.1 below the body, meets the floor.
    EXPECT_GT(fallen, 29.9f);
    EXPECT_LE(fallen, 30.0f);
    ASSERT_EQ(rig.damages.size(), 1u);
    EXPECT_NEAR(rig.damages[0], (fallen - 5.0f) / 5.0f * 20.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rig.health.Value(), 100.0f - rig.damages[0]);
}

}  // namespace
