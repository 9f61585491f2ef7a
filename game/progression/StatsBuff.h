#pragma once
/// A timed buff: four stat modifiers for a duration authored in minutes. The record is used by
/// reference: whoever authored it (an installer, an item action, the roulette) and the buff
/// holder share the one object, so a record added twice has one timer and its modifiers twice.

#include <array>
#include <memory>

#include "engine/content/Reflection.h"
#include "engine/content/SharedRecordField.h"
#include "game/stats/Modifier.h"

namespace Velkor {

class StatsBuff {
public:
    /// Duration in minutes.
    float _time = 0.0f;
    StatsSystem::ModifierData _moveSpeedModifier;
    StatsSystem::ModifierData _jumpHeightModifier;
    StatsSystem::ModifierData _maxHealthModifier;
    StatsSystem::ModifierData _resistFallDmgModifier;
    /// Seconds of scaled time left while active; not saved.
    float _timer = 0.0f;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_time", _time);
        v.Field("_moveSpeedModifier", _moveSpeedModifier);
        v.Field("_jumpHeightModifier", _jumpHeightModifier);
        v.Field("_maxHealthModifier", _maxHealthModifier);
        v.Field("_resistFallDmgModifier", _resistFallDmgModifier);
    }

    /// Adds the four modifiers (this record as their source) to `Player::PlayerStats`, in the
    /// order MoveSpeed, JumpHeight, MaxHealth, ResistanceFallDamage, and sets the timer to
    /// `_time` minutes. Without a published player stat set this is an InvalidOperation.
    void Start();
    void Update(float deltaTime) { _timer -= deltaTime; }
    bool CanEnd() const { return _timer <= 0.0f; }
    /// Removes every modifier of this record from the four stats (none when no player exists).
    void End();

private:
    // Made once and added again at every start, so that a buff starts without allocating; a stat
    // holds each by identity, and this record as the source removes them all.
    std::array<std::shared_ptr<StatsSystem::Modifier>, 4> _modifiers;
};

}  // namespace Velkor

template <>
struct Engine::FieldTypeFor<std::shared_ptr<Velkor::StatsBuff>> {
    static const FieldType& Get() {
        static const SharedRecordField<Velkor::StatsBuff> type;
        return type;
    }
};
