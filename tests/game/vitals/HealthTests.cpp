/*
 * Pins down which events a Health fires, in which order, and what its value and death mark are
 * afterwards. The fixture collects the events in one log; a test acts on the health, takes the log
 * and compares it, mostly as a whole, so that a missing, extra or reordered event fails. The last
 * two tests build stat sets of their own to show how a Health follows the maximum health stat and
 * that it stops when destroyed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/vitals/Health.h"

using namespace Velkor;
using namespace Velkor::VitalSystem;

namespace {

// A health of 10 by default whose every event is written to a log, in firing order.
struct HealthFixture : ::testing::Test {
    StatsSystem::Stats stats;
    Health health;
    std::vector<std::string> log;
    // Only an identity to compare in the death handler: nothing lives at this address, so it must
    // not be dereferenced.
    EntitySystem::Entity* owner = reinterpret_cast<EntitySystem::Entity*>(0x1000);

    void SetUp() override { Make(10); }
    // The maximum is set before the health is constructed and initialized from it, and the
    // handlers come last, so the log starts with the test's own actions.
    void Make(float max) {
        stats.SetMaxHealth(StatsSystem::Stat(max));
        health.Construct(owner, stats);
        health.Initialize();
        health.OnValueChanged += [this](float v) { log.push_back("value " + Num(v)); };
        health.OnMaxValueChanged += [this](float v) { log.push_back("max " + Num(v)); };
        health.OnDeath += [this](EntitySystem::Entity* e) { log.push_back(e == owner ? "death" : "death of a stranger"); };
        health.OnTakeDamage += [this](float v, float d) { log.push_back("damage " + Num(v) + " " + Num(d)); };
        health.OnTakeHeal += [this](float v, float h) { log.push_back("heal " + Num(v) + " " + Num(h)); };
    }
    // std::to_string writes six decimals. Stripping zeros stops at the point, so 10 goes from
    // "10.000000" over "10." to "10" and keeps its own zero.
    static std::string Num(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
    // Empties the log as it returns it, so the next expectation sees only what happened in
    // between.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    using Log = std::vector<std::string>;
};

TEST_F(HealthFixture, DamageEventsComeInTheirOrderAndDeathOnlyWithAChange) {
    health.ApplyDamage(4);
    EXPECT_EQ(Take(), (Log{"value 6", "damage 6 4"}));
    EXPECT_FALSE(health.IsDeath());
    health.ApplyDamage(6);
    EXPECT_EQ(Take(), (Log{"value 0", "death", "damage 0 6"}));
    EXPECT_TRUE(health.IsDeath());
    health.ApplyDamage(5);
    EXPECT_EQ(Take(), (Log{"damage 0 5"}));
}

TEST_F(HealthFixture, ARequestedValueOfAThousandthOrLessAnnouncesDeath) {
    health.SetValue(5);
    Take();
    // Leaves 5 - 4.9995 = 0.0005: not rounded down to zero, yet under the thousandth that counts
    // as dead.
    health.ApplyDamage(4.9995f);
    EXPECT_NEAR(health.Value(), 0.0005f, 1e-6f);
    EXPECT_TRUE(health.IsDeath());
    EXPECT_EQ(Take().at(1), "death");
}

TEST_F(HealthFixture, HealAtFullFiresOnlyTheHealAndDoesNotRevive) {
    health.ApplyHeal(3);
    // The event carries the requested 3, although nothing could be added at 10 of 10.
    EXPECT_EQ(Take(), (Log{"heal 10 3"}));
    health.Kill();
    Take();
    health.ApplyHeal(4);
    EXPECT_EQ(Take(), (Log{"value 4", "heal 4 4"}));
    EXPECT_TRUE(health.IsDeath());
}

TEST_F(HealthFixture, NegativeAndNaNAmountsAreRejectedBeforeAnythingChanges) {
    EXPECT_THROW(health.ApplyDamage(-1), std::out_of_range);
    EXPECT_THROW(health.ApplyHeal(-0.5f), std::out_of_range);
    // NaN compares false with everything, so a bare "less than zero" check would let it through.
    EXPECT_THROW(health.ApplyDamage(std::numeric_limits<float>::quiet_NaN()), std::out_of_range);
    EXPECT_THROW(health.ApplyHeal(std::numeric_limits<float>::quiet_NaN()), std::out_of_range);
    EXPECT_EQ(health.Value(), 10);
    EXPECT_TRUE(Take().empty());
}

TEST_F(HealthFixture, KillAtZeroOnlyMarksDeathAndDeathLeavesTheValue) {
    health.Kill();
    EXPECT_EQ(Take(), (Log{"value 0", "death"}));
    health.Kill();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(health.IsDeath());
    // Clears the death mark and refills the value, which healing after a kill does only for the
    // value.
    health.Initialize();
    EXPECT_FALSE(health.IsDeath());
    EXPECT_EQ(health.Value(), 10);
    EXPECT_TRUE(Take().empty());  // initialization is silent
    health.Death();
    EXPECT_EQ(Take(), (Log{"death"}));
    EXPECT_EQ(health.Value(), 10);
}

TEST_F(HealthFixture, MaximumChangesAnnounceTheMaximumAndRefillOncePerModifier) {
    StatsSystem::Stats playerStats;
    playerStats.SetMaxHealth(StatsSystem::Stat(100));
    Health player;
    player.Construct(owner, playerStats);
    player.Initialize();
    player.Initialize();  // a second initialization does not subscribe again
    // Starts below the maximum, so that the refill to 120 shows.
    player.SetValue(50);
    std::vector<std::string> seen;
    player.OnValueChanged += [&](float v) { seen.push_back("value " + Num(v)); };
    player.OnMaxValueChanged += [&](float v) { seen.push_back("max " + Num(v)); };
    player.OnTakeHeal += [&](float v, float h) { seen.push_back("heal " + Num(v) + " " + Num(h)); };
    auto bonus = std::make_shared<StatsSystem::Modifier>(20, StatsSystem::ModifierType::Flat, nullptr);
    playerStats.MaxHealth().AddModifier(bonus);
    // The heal reports the 999 asked for while the value stops at the maximum. A doubled
    // subscription would show as a second heal.
    EXPECT_EQ(seen, (Log{"max 120", "value 120", "heal 120 999"}));
    seen.clear();
    playerStats.MaxHealth().RemoveModifier(bonus);
    EXPECT_EQ(seen, (Log{"max 100", "value 100", "heal 100 999"}));
}

TEST(Health, AHealthThatGoesStopsFollowingTheStatSetThatOutlivesIt) {
    StatsSystem::Stats playerStats;  // as the project's "PlayerStats" outlives each level's player
    playerStats.SetMaxHealth(StatsSystem::Stat(100));
    for (int level = 0; level < 2; ++level) {
        auto health = std::make_unique<Health>();
        health->Construct(nullptr, playerStats);
        health->Initialize();
        // Each pass destroys its health at the closing brace; listeners left by the first would
        // make this 4 in the second.
        EXPECT_EQ(playerStats.MaxHealth().OnValueChanged.ListenerCount(), 2u);
    }
    EXPECT_EQ(playerStats.MaxHealth().OnValueChanged.ListenerCount(), 0u);
    auto bonus = std::make_shared<StatsSystem::Modifier>(20, StatsSystem::ModifierType::Flat, nullptr);
    playerStats.MaxHealth().AddModifier(bonus);  // reaches no freed health
}

}  // namespace
