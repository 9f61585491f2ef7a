/*
 * Routes damage, healing and killing through `SetValue`, which clamps, announces changes and
 * detects death. `Initialize` needs the stat set from `Construct`.
 */
#include "game/vitals/Health.h"

#include "game/entities/Entity.h"

#include <stdexcept>
#include <string>

namespace Velkor::VitalSystem {

const Engine::DI::Injectable<Health> Health::Injection{&Health::Construct};

void Health::SetValue(float requested) {
    const float clamped = requested < 0.0f ? 0.0f : std::min(requested, MaxValue());
    // Health already at 0 stops here, so further damage does not announce death again, though
    // `OnTakeDamage` still fires.
    if (StatsSystem::Stat::Approximately(clamped, _value)) return;
    _value = clamped;
    OnValueChanged.Raise(clamped);
    if (requested <= 0.001f) {
        _isDeath = true;
        OnDeath.Raise(_entity);
    }
}

void Health::Initialize() {
    _isDeath = false;
    _value = MaxValue();
    if (_maxAnnounced.Connected()) return;
    StatsSystem::Stat& maxHealth = _stats->MaxHealth();
    _maxAnnounced = maxHealth.OnValueChanged.SubscribeScoped(
        [this](StatsSystem::Stat& stat) { OnMaxValueChanged.Raise(stat.Value()); });
    // The heal is clamped to the new maximum, so it also lowers the value when the maximum drops:
    // 100 with a new maximum of 80 becomes 80.
    _maxRefill = maxHealth.OnValueChanged.SubscribeScoped([this](StatsSystem::Stat&) { ApplyHeal(999.0f); });
}

void Health::ApplyDamage(float damage) {
    // Negating the comparison also catches NaN, for which `damage < 0` would be false.
    if (!(damage >= 0.0f)) throw std::out_of_range("damage must be 0 or more, got " + std::to_string(damage));
    SetValue(_value - damage);
    OnTakeDamage.Raise(_value, damage);
}

void Health::ApplyHeal(float heal) {
    if (!(heal >= 0.0f)) throw std::out_of_range("heal must be 0 or more, got " + std::to_string(heal));
    SetValue(_value + heal);
    OnTakeHeal.Raise(_value, heal);
}

void Health::Kill() {
    _isDeath = true;
    SetValue(-1.0f);
}

void Health::Death() {
    _isDeath = true;
    OnDeath.Raise(_entity);
}

}  // namespace Velkor::VitalSystem
