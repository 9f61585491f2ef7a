/*
 * Puts a record's four modifiers on the player's stats and takes them off again. Start attaches
 * them and sets the timer, and End finds them by their source, this record's address, so the
 * record must stay in place while active.
 */
#include "game/progression/StatsBuff.h"

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "game/entities/Player.h"
#include "game/stats/Stats.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<StatsBuff>();
}  // namespace

void StatsBuff::Start() {
    StatsSystem::Stats* stats = EntitySystem::Player::PlayerStats;
    if (!stats) throw Engine::InvalidOperation("StatsBuff.Start: no player has published its stats yet");
    const StatsSystem::ModifierData* data[4] = {&_moveSpeedModifier, &_jumpHeightModifier, &_maxHealthModifier,
                                                &_resistFallDmgModifier};
    StatsSystem::Stat* targets[4] = {&stats->MoveSpeed(), &stats->JumpHeight(), &stats->MaxHealth(),
                                     &stats->ResistanceFallDamage()};
    for (std::size_t i = 0; i < 4; ++i) {
        std::shared_ptr<StatsSystem::Modifier>& modifier = _modifiers[i];
        // A copied record holds the same pointers, but their Source is still the original; it
        // makes its own here, so that each End removes only its own.
        if (!modifier || modifier->Source != this) {  // a copy of a record does not share its modifiers
            modifier = data[i]->CreateModifier(this);
        } else {
            // A reused modifier takes the authored values again, in case they changed since the
            // last start.
            modifier->Value = data[i]->value;
            modifier->Type = data[i]->modifierType;
            modifier->Order = data[i]->order;
        }
        targets[i]->AddModifier(modifier);
    }
    // Minutes to seconds: a _time of 1.5 gives 90.
    _timer = _time * 60.0f;
}

void StatsBuff::End() {
    StatsSystem::Stats* stats = EntitySystem::Player::PlayerStats;
    if (!stats) return;
    stats->MoveSpeed().RemoveAllModifiersFromSource(this);
    stats->JumpHeight().RemoveAllModifiersFromSource(this);
    stats->MaxHealth().RemoveAllModifiersFromSource(this);
    stats->ResistanceFallDamage().RemoveAllModifiersFromSource(this);
}

}  // namespace Velkor
