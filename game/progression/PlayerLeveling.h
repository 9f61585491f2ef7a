#pragma once
/// Experience, level and upgrade points of the player. Only the total experience and the points
/// spent per stat are stored; level, progress and free points are derived from them.

#include <cstdint>

#include <string_view>

#include "engine/content/Reflection.h"
#include "engine/events/Event.h"
#include "game/core/Settings.h"

namespace Engine {
class PreferenceStore;
class RecordCheck;
}
namespace Velkor::StatsSystem {
class Stats;
}

namespace Velkor {

class PlayerLeveling {
public:
    /// The stored record under `key`, or a fresh one (all zero) when the store has none. A stored
    /// text that cannot be read is std::invalid_argument naming the key and the place.
    static PlayerLeveling LoadOrCreate(Engine::PreferenceStore& store, std::string_view key);
    /// Writes the record's text under `key` and flushes the store at once.
    static void Save(const PlayerLeveling& playerLeveling, Engine::PreferenceStore& store, std::string_view key);

    /// The stored fields, by name, in stored order.
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_moveSpeedPoints", _moveSpeedPoints);
        v.Field("_jumpHeightPoints", _jumpHeightPoints);
        v.Field("_maxHealthPoints", _maxHealthPoints);
        v.Field("_resistFallDmgPoints", _resistFallDmgPoints);
        v.Field("_xp", _xp);
    }
    /// Spent points and experience are never negative.
    void CheckRecord(Engine::RecordCheck& check) const;

    /// Writes "Initializing PlayerLeveling" to the debug log and computes the derived numbers with
    /// `settings` (kept for later updates; it outlives this).
    void Initialize(const Installers::PlayerLevelingSettings& settings);
    void UpdateData() { UpdateXp(); }
    /// Recomputes level, requirement, current-level experience and free points; fires XpUpdated.
    void UpdateXp();
    /// Replaces this record's flat bonuses on the stats the last created player published
    /// (`Player::PlayerStats`); fires StatsUpdated.
    void UpdateStats();
    void ApplyXp(std::int32_t value);
    /// More points than earned is std::out_of_range, and nothing changes.
    void SetPoints(std::int32_t moveSpeed, std::int32_t jumpHeight, std::int32_t maxHealth,
                   std::int32_t resistanceFallDamage);


    std::int32_t Level() const { return _level; }
    std::int32_t XpToLeveling() const { return _xpToLeveling; }
    std::int32_t CurrentLevelXp() const { return _currentLevelXp; }
    std::int32_t FreePoints() const { return _freePoints; }
    std::int32_t AllLevelsXp() const { return _xp; }
    std::int32_t MoveSpeedPoints() const { return _moveSpeedPoints; }
    std::int32_t JumpHeightPoints() const { return _jumpHeightPoints; }
    std::int32_t MAXHealthPoints() const { return _maxHealthPoints; }
    std::int32_t ResistFallDmgPoints() const { return _resistFallDmgPoints; }

    Engine::Event<> StatsUpdated;
    Engine::Event<> XpUpdated;

    // Stored fields, in their stored order.
    std::int32_t _moveSpeedPoints = 0;
    std::int32_t _jumpHeightPoints = 0;
    std::int32_t _maxHealthPoints = 0;
    std::int32_t _resistFallDmgPoints = 0;
    std::int32_t _xp = 0;

private:
    const Installers::PlayerLevelingSettings& Settings() const;

    const Installers::PlayerLevelingSettings* _settings = nullptr;
    std::int32_t _level = 1;
    std::int32_t _xpToLeveling = 0;
    std::int32_t _currentLevelXp = 0;
    std::int32_t _freePoints = 0;
};

}  // namespace Velkor
