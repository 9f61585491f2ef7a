#pragma once

#include "engine/core/Component.h"
#include "engine/di/Injection.h"
#include "game/stats/Stats.h"
#include "game/vitals/Health.h"

namespace Velkor::EntitySystem {

/// A living thing of a level (the player, a zombie, a training target) with its own stat set and
/// health, both supplied by the container of its context.
class Entity : public Engine::Behaviour {
public:
    StatsSystem::Stats& Stats() const { return *_stats; }
    VitalSystem::Health& Health() const { return *_health; }

    /// Injection. The health may itself still be wiring (it needs this entity as its owner).
    void Construct(StatsSystem::Stats& stats, VitalSystem::Health& health) {
        _stats = &stats;
        _health = &health;
    }
    static inline const Engine::DI::Injectable<Entity> Injection{&Entity::Construct};

    /// Injected: `Stats` and `Health` may be read.
    bool IsWired() const { return _stats && _health; }

private:
    StatsSystem::Stats* _stats = nullptr;
    VitalSystem::Health* _health = nullptr;
};

}  // namespace Velkor::EntitySystem
