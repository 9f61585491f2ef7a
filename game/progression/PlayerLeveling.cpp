/*
 * Turns the stored experience total and spent points into level, progress, free points and stat
 * bonuses. LoadOrCreate yields a bare record; Initialize must then supply the settings, since
 * UpdateXp, UpdateStats and SetPoints throw without them. Each change of experience or points ends
 * in UpdateXp, which rebuilds the derived numbers from the total and raises XpUpdated. UpdateStats
 * also needs a player whose stats are published.
 */
#include "game/progression/PlayerLeveling.h"

#include <stdexcept>
#include <string>

#include "engine/content/RecordSerializer.h"
#include "engine/core/Errors.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/entities/Player.h"
#include "game/stats/Stats.h"

namespace Velkor {

// The returned record has no settings yet: its level reads 1 and its other derived numbers 0 until
// Initialize runs, whatever experience was loaded.
PlayerLeveling PlayerLeveling::LoadOrCreate(Engine::PreferenceStore& store, std::string_view key) {
    PlayerLeveling record;
    if (!store.HasKey(key)) return record;
    if (store.HoldsInt(key)) throw std::invalid_argument("it holds an integer, not the text of a record");
    const std::string text = store.GetString(key);
    Engine::LoadStatus status = Engine::ReadRecord(text, record, {std::string(key), nullptr});
    if (!status) throw std::invalid_argument(status.Message());
    return record;
}

void PlayerLeveling::CheckRecord(Engine::RecordCheck& check) const {
    const std::pair<const char*, std::int32_t> fields[] = {{"_moveSpeedPoints", _moveSpeedPoints},
                                                           {"_jumpHeightPoints", _jumpHeightPoints},
                                                           {"_maxHealthPoints", _maxHealthPoints},
                                                           {"_resistFallDmgPoints", _resistFallDmgPoints},
                                                           {"_xp", _xp}};
    // The path is the field name after a slash, so a negative `_xp` is reported at "/_xp".
    for (const auto& [name, value] : fields)
        if (value < 0) check.Fail(std::string("/") + name, "must not be negative, got " + std::to_string(value));
}

void PlayerLeveling::Save(const PlayerLeveling& playerLeveling, Engine::PreferenceStore& store, std::string_view key) {
    store.SetString(key, Engine::WriteRecord(playerLeveling));
    store.Save();
}

void PlayerLeveling::Initialize(const Installers::PlayerLevelingSettings& settings) {
    Engine::Log::Info("Initializing PlayerLeveling");
    // Set before UpdateXp, which reads the settings through Settings().
    _settings = &settings;
    UpdateXp();
}

const Installers::PlayerLevelingSettings& PlayerLeveling::Settings() const {
    if (!_settings) throw Engine::InvalidOperation("PlayerLeveling is used before Initialize");
    return *_settings;
}

// Pays for levels one by one out of the total. With a first requirement of 100, a progression of
// 1.5 and 260 experience: 260 - 100 leaves 160, 160 - 150 leaves 10, and 10 is below 225. The
// result is level 3, 10 experience into it, 225 needed for the next.
void PlayerLeveling::UpdateXp() {
    const Installers::PlayerLevelingSettings& s = Settings();
    std::int32_t level = 1;
    std::int32_t a = _xp;
    std::int32_t b = s.FirstLevelRequireXp;
    std::int32_t toLeveling = b;
    while (a >= b) {
        // A requirement below 1 would never let the loop end: the settings are broken.
        if (b < 1)
            throw std::invalid_argument("PlayerLevelingSettings: the experience requirement fell to " +
                                        std::to_string(b) + " (FirstLevelRequireXp and RequireXpProgression must be at least 1)");
        ++level;
        // The cast drops the fraction: 225 × 1.5 = 337.5 becomes 337. A progression below 1 can
        // shrink the requirement to 0, which the check above catches on the next pass.
        const std::int32_t d = static_cast<std::int32_t>(s.RequireXpProgression * static_cast<float>(b));
        toLeveling = d;
        a -= b;
        b = d;
    }
    // Members are written only after the loop, so a throw inside it leaves the earlier derived
    // numbers in place.
    _level = level;
    _xpToLeveling = toLeveling;
    _currentLevelXp = a;
    // Level 1 earns points too: at level 3 with 2 points per level, 6 are earned, and 4 spent
    // leave 2 free.
    _freePoints = level * s.PointsPerLevel -
                  (_moveSpeedPoints + _jumpHeightPoints + _maxHealthPoints + _resistFallDmgPoints);
    XpUpdated.Raise();
}

void PlayerLeveling::UpdateStats() {
    const Installers::PlayerLevelingSettings& s = Settings();
    StatsSystem::Stats* stats = EntitySystem::Player::PlayerStats;
    if (!stats) throw Engine::InvalidOperation("PlayerLeveling.UpdateStats: no player has published its stats yet");
    using StatsSystem::ModifierType;
    // Earlier bonuses go first, found by this record as their source; without that, every call
    // would stack another set on top. The record must therefore keep its address while its bonuses
    // are applied.
    stats->MaxHealth().RemoveAllModifiersFromSource(this);
    stats->JumpHeight().RemoveAllModifiersFromSource(this);
    stats->MoveSpeed().RemoveAllModifiersFromSource(this);
    stats->ResistanceFallDamage().RemoveAllModifiersFromSource(this);
    auto flat = [this](float amount) { return std::make_shared<StatsSystem::Modifier>(amount, ModifierType::Flat, 100, this); };
    // The bonus is the points times the bonus per point: 3 points at 10 each add a flat 30.
    stats->MaxHealth().AddModifier(flat(static_cast<float>(_maxHealthPoints) * s.MaxHealthBonusByPoint));
    stats->JumpHeight().AddModifier(flat(static_cast<float>(_jumpHeightPoints) * s.JumpHeightBonusByPoint));
    stats->MoveSpeed().AddModifier(flat(static_cast<float>(_moveSpeedPoints) * s.MoveSpeedBonusByPoint));
    stats->ResistanceFallDamage().AddModifier(
        flat(static_cast<float>(_resistFallDmgPoints) * s.ResistFallDmgBonusByPoint));
    StatsUpdated.Raise();
}

void PlayerLeveling::ApplyXp(std::int32_t value) {
    _xp += value;
    UpdateXp();
}

// The arguments are the new totals per stat, not increments. They are checked against the level
// from the last UpdateXp.
void PlayerLeveling::SetPoints(std::int32_t moveSpeed, std::int32_t jumpHeight, std::int32_t maxHealth,
                               std::int32_t resistanceFallDamage) {
    const std::int32_t sum = moveSpeed + jumpHeight + maxHealth + resistanceFallDamage;
    const std::int32_t earned = _level * Settings().PointsPerLevel;
    if (earned < sum)
        throw std::out_of_range("SetPoints: " + std::to_string(sum) + " points asked, " + std::to_string(earned) +
                                " earned");
    _moveSpeedPoints = moveSpeed;
    _jumpHeightPoints = jumpHeight;
    _maxHealthPoints = maxHealth;
    _resistFallDmgPoints = resistanceFallDamage;
    // Reads the fields just assigned, so it has to follow them. UpdateXp comes last: XpUpdated
    // subscribers then find the stats and the free points both up to date.
    UpdateStats();
    UpdateXp();
}

}  // namespace Velkor
