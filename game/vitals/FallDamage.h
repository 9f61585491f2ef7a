#pragma once
/// Turns the player's falls into damage: every `MinDamageFallDistance` fallen beyond the first
/// deals `DamageFallDistance`, reduced by the `ResistanceFallDamage` fraction; landing on a
/// fall-safe layer deals none. Every fall long enough to count ends with a heavy haptic pulse,
/// even when the resistance brings the damage to 0.

#include "engine/di/Injection.h"
#include "engine/di/Lifecycle.h"
#include "engine/events/Event.h"
#include "engine/services/Haptics.h"
#include "game/core/Settings.h"
#include "game/movement/PlayerMovement.h"
#include "game/stats/Stats.h"
#include "game/vitals/Health.h"


namespace Velkor::VitalSystem {

class FallDamage final : public Engine::DI::IInitializable {
public:
    void Construct(StatsSystem::Stats& stats, Health& health, const Installers::VitalPlayerSettings& settings,
                   Movement::PlayerMovement& movement, Engine::IHaptics& haptics);
    static inline const Engine::DI::Injectable<FallDamage> Injection{&FallDamage::Construct};

    /// Follows the end of every fall (the fall state's `OnDispose`).
    void Initialize() override;
    /// A finished fall; `state` is the movement core's fall state.
    void OnFall(Movement::PlayerMovement::State& state);

private:
    StatsSystem::Stats* _stats = nullptr;
    Health* _health = nullptr;
    const Installers::VitalPlayerSettings* _settings = nullptr;
    Movement::PlayerMovement* _movement = nullptr;
    Engine::IHaptics* _haptics = nullptr;
    Engine::ScopedConnection _onFall;
};

}  // namespace Velkor::VitalSystem
