/*
 * Checks how the leveling record turns experience into levels and points, and points into stat
 * bonuses. Each test fills in settings and raw fields first and then calls Initialize, which
 * derives the level and raises the update event. The last two tests that spend or validate rely on
 * level × points per level as the total available, and on bonuses going to the stats published
 * through the player's static pointer.
 */
#include <gtest/gtest.h>

#include "game/entities/Player.h"
#include "game/progression/PlayerLeveling.h"

using namespace Velkor;

namespace {

// Total experience in, then the level, the experience gathered within that level and the amount
// the level needs.
struct LevelCase {
    int xp, level, currentLevelXp, xpToLeveling;
};

TEST(PlayerLeveling, LevelFollowsTheTruncatedGeometricRequirement) {
    Installers::PlayerLevelingSettings settings;
    settings.FirstLevelRequireXp = 100;
    settings.RequireXpProgression = 1.5f;
    // Requirements grow 100, 150, 225, 337.5 cut to 337. Levels therefore start at totals of 0,
    // 100, 250 and 475, and the cases sit on and just below those edges.
    const LevelCase cases[] = {{0, 1, 0, 100}, {99, 1, 99, 100}, {100, 2, 0, 150},
                               {249, 2, 149, 150}, {250, 3, 0, 225}, {475, 4, 0, 337}};
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.xp);
        PlayerLeveling leveling;
        leveling._xp = c.xp;
        int updates = 0;
        // Subscribed before Initialize, because the one update expected is the one Initialize
        // raises itself.
        leveling.XpUpdated += [&] { ++updates; };
        leveling.Initialize(settings);
        EXPECT_EQ(leveling.Level(), c.level);
        EXPECT_EQ(leveling.CurrentLevelXp(), c.currentLevelXp);
        EXPECT_EQ(leveling.XpToLeveling(), c.xpToLeveling);
        EXPECT_EQ(updates, 1);
    }
}

TEST(PlayerLeveling, FreePointsAndSetPointsLimit) {
    Installers::PlayerLevelingSettings settings;
    settings.FirstLevelRequireXp = 100;
    settings.RequireXpProgression = 1.5f;
    settings.PointsPerLevel = 2;
    PlayerLeveling leveling;
    leveling._xp = 250;  // level 3
    leveling._moveSpeedPoints = 4;
    leveling.Initialize(settings);
    // Level 3 at 2 points each gives 6, less the 4 already spent.
    EXPECT_EQ(leveling.FreePoints(), 2);
    // 3 + 2 + 1 + 1 = 7 exceeds the 6 available. The call must refuse before storing anything, so
    // the old 4 survives.
    EXPECT_THROW(leveling.SetPoints(3, 2, 1, 1), std::out_of_range);
    EXPECT_EQ(leveling.MoveSpeedPoints(), 4);
}

TEST(PlayerLeveling, StatBonusesAreReplacedNotStacked) {
    Installers::PlayerLevelingSettings settings;
    settings.PointsPerLevel = 10;
    settings.MaxHealthBonusByPoint = 5;
    StatsSystem::Stats stats;
    stats.SetMaxHealth(StatsSystem::Stat(100));
    stats.SetMoveSpeed(StatsSystem::Stat(5));
    EntitySystem::Player::PlayerStats = &stats;
    PlayerLeveling leveling;
    leveling.Initialize(settings);
    int statsUpdates = 0;
    leveling.StatsUpdated += [&] { ++statsUpdates; };
    leveling.SetPoints(2, 0, 3, 0);
    // Applies the same points a second time: bonuses must replace the earlier ones, so one
    // modifier per stat remains and health is 100 + 3 × 5 = 115, not 130.
    leveling.UpdateStats();
    EXPECT_EQ(statsUpdates, 2);
    EXPECT_EQ(stats.MaxHealth().Modifiers().size(), 1u);
    EXPECT_EQ(stats.ResistanceFallDamage().Modifiers().size(), 1u);  // added even at zero
    EXPECT_FLOAT_EQ(stats.MaxHealth().Value(), 115);
    EXPECT_FLOAT_EQ(stats.MoveSpeed().Value(), 7);
    EXPECT_EQ(leveling.FreePoints(), 5);
    EntitySystem::Player::PlayerStats = nullptr;
}

TEST(PlayerLeveling, BrokenRequirementIsAClearErrorNotAnEndlessLoop) {
    Installers::PlayerLevelingSettings settings;
    settings.FirstLevelRequireXp = 100;
    settings.RequireXpProgression = 0.5f;
    PlayerLeveling leveling;
    // With a factor of 0.5 the requirements shrink 100, 50, 25, 12, 6, 3, 1 and then 0. Together
    // they use up 197, so 1000 would leave experience over at a requirement of zero and levels
    // would rise without end.
    leveling._xp = 1000;
    EXPECT_THROW(leveling.Initialize(settings), std::invalid_argument);
}

}  // namespace
