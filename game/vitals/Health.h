#pragma once
/// The current health of one entity, between 0 and its `MaxHealth` stat, with damage, healing and
/// death. Events fire synchronously in this order: `OnValueChanged`, `OnDeath`, then
/// `OnTakeDamage` / `OnTakeHeal`. A throwing subscriber propagates to the caller.

#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "game/stats/Stats.h"

namespace Velkor::EntitySystem {
class Entity;
}

namespace Velkor::VitalSystem {

class Health {
public:
    using TakeDamage = Engine::Event<float, float>;  ///< (health after, damage applied)
    using TakeHeal = Engine::Event<float, float>;    ///< (health after, heal applied)

    Health() = default;
    Health(const Health&) = delete;
    Health& operator=(const Health&) = delete;

    /// Injection: the owner (passed to `OnDeath`; it owns the container that owns this health, so it
    /// outlives it) and its stat set. The owner may still be wiring itself when this is called.
    void Construct(EntitySystem::Entity* entity, StatsSystem::Stats& stats) {
        _entity = entity;
        _stats = &stats;
    }
    static const Engine::DI::Injectable<Health> Injection;  // in the .cpp, where Entity is complete

    TakeDamage OnTakeDamage;
    TakeHeal OnTakeHeal;
    Engine::Event<float> OnValueChanged;
    Engine::Event<float> OnMaxValueChanged;
    Engine::Event<EntitySystem::Entity*> OnDeath;

    /// [0, MaxValue].
    float Value() const { return _value; }
    /// Clamps to [0, MaxValue]; a change fires `OnValueChanged`, and a requested value of 0.001 or
    /// less that changed the value announces death.
    void SetValue(float requested);
    float MaxValue() const { return _stats->MaxHealth().Value(); }
    bool IsDeath() const { return _isDeath; }
    void SetIsDeath(bool death) { _isDeath = death; }

    /// Alive and full, without `OnValueChanged`. The first call also follows `MaxHealth` changes,
    /// for as long as this health lives (the stat set may outlive it: the player's does).
    void Initialize();
    /// `damage` >= 0 (NaN is not), else std::out_of_range before anything changes.
    void ApplyDamage(float damage);
    /// `heal` >= 0 (NaN is not), else std::out_of_range before anything changes. Does not revive.
    void ApplyHeal(float heal);
    void Kill();
    /// Declares death without touching the value.
    void Death();

private:
    EntitySystem::Entity* _entity = nullptr;
    StatsSystem::Stats* _stats = nullptr;
    float _value = 0.0f;
    bool _isDeath = false;
    Engine::ScopedConnection _maxAnnounced;
    Engine::ScopedConnection _maxRefill;
};

}  // namespace Velkor::VitalSystem
