/*
 * Checks how a stat computes its value from a base and a list of modifiers, and when it tells its
 * subscribers. Modifiers apply in their order, and neighbours of the same percent type are summed
 * as one run. Reading Value() clears the dirty flag, while a real change to the base or the
 * modifiers calls OnValueChanged, whose handlers can already read the new value. Copies take over
 * the base value only.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/stats/Stats.h"

using namespace Velkor::StatsSystem;

namespace {

struct Mod {
    float value;
    ModifierType type;
    int order;  // 0: the type's default
};

struct ValueCase {
    const char* name;
    float base;
    std::vector<Mod> modifiers;
    float expected;
};

TEST(Stat, ValueFollowsRunsOfAdjacentModifiersAndRoundsToFourDecimals) {
    // Worked through: the flat and additive case gives (10 + 5) * (1 + 0.1 + 0.2) = 19.5. The
    // multiplicative run gives 10 * (1.5 + 2) = 35, not 30. The split run goes 10 * 1.5 = 15, then
    // 17, then 17 * 1.5 = 25.5. 0.03125 lies exactly between 0.0312 and 0.0313 and takes the even
    // digit.
    const ValueCase cases[] = {
        {"no modifiers", 10, {}, 10},
        {"a tie at the fourth decimal goes to even", 0.03125f, {}, 0.0312f},
        {"flat then one additive run", 10, {{5, ModifierType::Flat, 0}, {0.1f, ModifierType::PercentAdd, 0}, {0.2f, ModifierType::PercentAdd, 0}}, 19.5f},
        {"a multiplicative run multiplies by its sum", 10, {{1.5f, ModifierType::PercentMult, 0}, {2, ModifierType::PercentMult, 0}}, 35},
        {"a zero multiplier zeroes the value", 10, {{0, ModifierType::PercentMult, 0}}, 0},
        {"a flat between two additives splits the run", 10, {{0.5f, ModifierType::PercentAdd, 150}, {2, ModifierType::Flat, 160}, {0.5f, ModifierType::PercentAdd, 170}}, 25.5f},
        {"order decides, not insertion", 10, {{0.5f, ModifierType::PercentAdd, 0}, {5, ModifierType::Flat, 0}}, 22.5f},
        {"an unknown type has no effect", 10, {{7, static_cast<ModifierType>(400), 0}}, 10},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stat stat(c.base);
        for (const Mod& m : c.modifiers)
            stat.AddModifier(m.order == 0 ? std::make_shared<Modifier>(m.value, m.type, nullptr)
                                          : std::make_shared<Modifier>(m.value, m.type, m.order, nullptr));
        EXPECT_FLOAT_EQ(stat.Value(), c.expected);
        EXPECT_FALSE(stat.IsDirty());
    }
}

TEST(Stat, BaseValueWithinAMillionthChangesNothing) {
    Stat stat(100);
    int calls = 0;
    stat.OnValueChanged += [&](Stat&) { ++calls; };
    // Reading clears the dirty flag first, so the check below can tell an ignored write from a
    // flag left over.
    stat.Value();
    // The difference of 0.00005 is more than a millionth, but only half a millionth of 100: the
    // tolerance scales with the value.
    stat.SetBaseValue(100.00005f);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(stat.IsDirty());
    stat.SetBaseValue(101);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_FLOAT_EQ(stat.Value(), 101);
}

TEST(Stat, SubscribersSeeTheNewValueAndAreCalledOncePerRemovedModifier) {
    Stat stat(10);
    int mine = 0, other = 0;
    stat.AddModifier(std::make_shared<Modifier>(1, ModifierType::Flat, &mine));
    stat.AddModifier(std::make_shared<Modifier>(2, ModifierType::Flat, &other));
    stat.AddModifier(std::make_shared<Modifier>(3, ModifierType::Flat, &mine));
    stat.AddModifier(std::make_shared<Modifier>(4, ModifierType::Flat, &mine));
    std::vector<float> seen;
    stat.OnValueChanged += [&](Stat& s) { seen.push_back(s.Value()); };
    // The value starts at 10 + 1 + 2 + 3 + 4 = 20. Removing 4, 3 and 1 in turn leaves 16, 13 and
    // 12.
    EXPECT_TRUE(stat.RemoveAllModifiersFromSource(&mine));
    EXPECT_EQ(seen, (std::vector<float>{16, 13, 12}));  // last entry first, one call per removal
    EXPECT_EQ(stat.Modifiers().size(), 1u);
    EXPECT_FALSE(stat.RemoveAllModifiersFromSource(&mine));
    // Removal goes by identity: an equal modifier made anew is not found, and nobody is called.
    EXPECT_FALSE(stat.RemoveModifier(std::make_shared<Modifier>(2, ModifierType::Flat, &other)));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(stat.RemoveModifier(stat.Modifiers()[0]));
    EXPECT_EQ(seen.back(), 10);
}

TEST(Stat, TheSameModifierAddedTwiceCountsTwice) {
    Stat stat(1);
    auto m = std::make_shared<Modifier>(2, ModifierType::Flat, nullptr);
    stat.AddModifier(m);
    stat.AddModifier(m);
    EXPECT_FLOAT_EQ(stat.Value(), 5);
    // Takes out one of the two entries, so one +2 remains on the base of 1.
    stat.RemoveModifier(m);
    EXPECT_FLOAT_EQ(stat.Value(), 3);
    EXPECT_TRUE(stat.RemoveAllModifiersFromSource(nullptr));  // null source matches null
    EXPECT_FLOAT_EQ(stat.Value(), 1);
}

TEST(Stat, IsDirtyWriteFiresEvenWhenFalse) {
    Stat stat(1);
    stat.Value();
    int calls = 0;
    stat.OnValueChanged += [&](Stat&) { ++calls; };
    stat.SetIsDirty(false);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(stat.IsDirty());
    stat.SetIsDirty(true);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(stat.IsDirty());
}

TEST(Stats, CopiesAreIndependentAndCarryBaseValuesOnly) {
    Stats asset;
    asset.SetMaxHealth(Stat(100));
    Stats player = asset;
    int calls = 0;
    player.MaxHealth().OnValueChanged += [&](Stat&) { ++calls; };
    player.MaxHealth().AddModifier(std::make_shared<Modifier>(20, ModifierType::Flat, nullptr));
    // Copied after the +20 was added, yet zombie starts from the bare 100 with no modifiers.
    Stats zombie = player;
    EXPECT_FLOAT_EQ(player.MaxHealth().Value(), 120);
    EXPECT_FLOAT_EQ(asset.MaxHealth().Value(), 100);
    EXPECT_FLOAT_EQ(zombie.MaxHealth().Value(), 100);
    EXPECT_TRUE(zombie.MaxHealth().Modifiers().empty());
    zombie.MaxHealth().SetBaseValue(50);
    // The one call came from adding player's modifier; zombie's new base did not reach player's
    // subscriber.
    EXPECT_EQ(calls, 1);
}

TEST(ModifierData, CreatesModifiersWithItsOrder) {
    const ModifierData defaults;
    EXPECT_EQ(defaults.order, 100);
    const ModifierData byType(0.5f, ModifierType::PercentMult);
    EXPECT_EQ(byType.order, 300);
    int owner = 0;
    auto m = ModifierData(2, ModifierType::PercentAdd, 150).CreateModifier(&owner);
    EXPECT_EQ(m->Order, 150);
    EXPECT_EQ(m->Source, &owner);
    EXPECT_EQ(m->Type, ModifierType::PercentAdd);
}

}  // namespace
