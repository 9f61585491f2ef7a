/*
 * Subscribes to the end of the fall state and turns each finished fall into damage on `Health`,
 * followed by a haptic pulse. `Construct` must run before `Initialize`, which reads `_movement`.
 */
#include "game/vitals/FallDamage.h"

#include <algorithm>
#include <string>

#include "engine/core/Errors.h"
#include "engine/events/Callback.h"
#include "engine/services/Haptics.h"
#include "game/movement/MovementStates.h"
#include "game/stats/Stats.h"
#include "game/vitals/Health.h"

namespace Velkor::VitalSystem {

void FallDamage::Construct(StatsSystem::Stats& stats, Health& health, const Installers::VitalPlayerSettings& settings,
                           Movement::PlayerMovement& movement, Engine::IHaptics& haptics) {
    _stats = &stats;
    _health = &health;
    _settings = &settings;
    _movement = &movement;
    _haptics = &haptics;
}

void FallDamage::Initialize() {
    using Handler = Engine::Callback<void(Movement::PlayerMovement::State&)>;
    _onFall = _movement->GetState<Movement::PlayerMovement::FallState>().OnDispose.SubscribeScoped(
        Handler::Bind(this, &FallDamage::OnFall));
}

void FallDamage::OnFall(Movement::PlayerMovement::State& state) {
    const float minimum = _settings->MinDamageFallDistance;
    const auto* fall = dynamic_cast<Movement::PlayerMovement::FallState*>(&state);
    ENGINE_ASSERT(fall != nullptr, std::string("FallDamage::OnFall is for the fall state, not ") + state.Name());
    const float fallen = fall->FallDistance();
    if (fallen < minimum) return;
    if (_movement->GroundedTest(_settings->ObstacleSafeFall)) return;
    const float perStep = _settings->DamageFallDistance;
    // With a minimum of 3, a step of 10 and a resistance of 0.25, a fall of 6 gives (6 - 3) / 3 *
    // (10 - 2.5) = 7.5.
    const float damage = (fallen - minimum) / minimum * (perStep - perStep * _stats->ResistanceFallDamage().Value());
    // A resistance above 1 makes the product negative, which `ApplyDamage` would answer with an
    // exception, so it is raised to 0.
    _health->ApplyDamage(std::max(damage, 0.0f));
    _haptics->Play(Engine::HapticImpact::Heavy);
}

}  // namespace Velkor::VitalSystem
