#include "game/combat/BodySegment.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/core/Settings.h"
#include "game/vitals/Health.h"

namespace Velkor::CombatSystem {
namespace {
const auto kRegistered = Engine::RegisterType<BodySegment>();
}  // namespace

const Engine::DI::Injectable<BodySegment> BodySegment::Injection{&BodySegment::Construct};

void BodySegment::Construct(const Installers::BodyDamageSettings& settings, VitalSystem::Health& health) {
    _settings = &settings;
    _health = &health;
}

void BodySegment::Awake() {
    if (auto* collider = GetGameObject().GetComponent<Engine::Collider>()) collider->SetIsTrigger(true);
}

void BodySegment::ApplyDamage(float damage) {
    if (!_settings || !_health)
        throw Engine::InvalidOperation("BodySegment on \"" + GetGameObject().Name() + "\" was not injected");
    const float scaled = (*_settings)[_type] * damage;
    _health->ApplyDamage(scaled);
    OnTakeDamage.Raise(_health->Value(), scaled);
}

}  // namespace Velkor::CombatSystem
