#pragma once
/// The tuning records, authored as fields of the settings installer and read-only at run time.

#include <cstdint>

namespace Velkor::Installers {

/// Experience, levels and upgrade points.
struct PlayerLevelingSettings {
    /// Experience needed from level 1 to level 2; at least 1.
    std::int32_t FirstLevelRequireXp = 100;
    /// Each further level needs the previous requirement times this, truncated; at least 1.
    float RequireXpProgression = 1.1f;
    /// Most upgrade points one stat can hold.
    std::int32_t MaxPoints = 10;
    std::int32_t PointsPerLevel = 1;
    float MoveSpeedBonusByPoint = 1.0f;
    float JumpHeightBonusByPoint = 1.0f;
    float MaxHealthBonusByPoint = 1.0f;
    float ResistFallDmgBonusByPoint = 1.0f;
    std::int32_t XpByJump = 0;
    std::int32_t XpByWallRun = 0;
    std::int32_t XpByKill = 0;
};

}  // namespace Velkor::Installers
