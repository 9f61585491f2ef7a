/*
 * Turns a blow on one body part into damage on the owner's health. Injection supplies the
 * multipliers, the health and the owner; ApplyDamage then scales the blow, passes it to the
 * health, writes the trace and raises OnTakeDamage, in that order, so listeners get the health
 * value read after the blow.
 */
#include "game/combat/BodySegment.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/trace/Trace.h"
#include "game/entities/Entity.h"
#include "game/core/Settings.h"
#include "game/vitals/Health.h"

namespace Velkor::CombatSystem {
namespace {
const auto kRegistered = Engine::RegisterType<BodySegment>();
}  // namespace

const Engine::DI::Injectable<BodySegment> BodySegment::Injection{&BodySegment::Construct};

void BodySegment::Construct(const Installers::BodyDamageSettings& settings, VitalSystem::Health& health,
                            EntitySystem::Entity& owner) {
    _settings = &settings;
    _health = &health;
    _owner = Engine::Ref<EntitySystem::Entity>(&owner);
}

EntitySystem::Entity* BodySegment::Owner() const { return _owner.Get(); }

const char* BodySegment::SegmentName(SegmentType type) {
    static constexpr const char* kNames[] = {"Head", "Body", "Arm", "Leg"};
    const auto index = static_cast<std::size_t>(type);
    // A negative value becomes a huge one when cast to size_t, so this single upper bound turns it
    // into "?" as well.
    return index < 4 ? kNames[index] : "?";
}

void BodySegment::Awake() {
    if (auto* collider = GetGameObject().GetComponent<Engine::Collider>()) collider->SetIsTrigger(true);
}

void BodySegment::ApplyDamage(float damage) {
    if (!_settings || !_health)
        throw Engine::InvalidOperation("BodySegment on \"" + GetGameObject().Name() + "\" was not injected");
    // With a multiplier of 2, a blow of 10 reaches the health as 20, and the trace and the event
    // report 20 too, not 10.
    const float scaled = (*_settings)[_type] * damage;
    _health->ApplyDamage(scaled);
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) {
        trace.Write("zombie.damage", {{"zombie", _owner ? _owner->GetGameObject().Name() : std::string()},
                                      {"segment", SegmentName(_type)},
                                      {"damage", scaled},
                                      {"health", _health->Value()}});
    }
    OnTakeDamage.Raise(_health->Value(), scaled);
}

}  // namespace Velkor::CombatSystem
