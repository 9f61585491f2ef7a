#pragma once
/// A hit volume on one bone of a zombie's body: a blow on it reaches the health of the entity that
/// owns the body, scaled by the multiplier of its kind of segment.

#include <cstdint>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"

namespace Velkor::Installers {
struct BodyDamageSettings;
}
namespace Velkor::VitalSystem {
class Health;
}
namespace Velkor::EntitySystem {
class Entity;
}

namespace Velkor::CombatSystem {

class BodySegment final : public Engine::Reflected<> {
public:
    /// Also the index into the body-damage multipliers.
    enum class SegmentType : std::int32_t { Head = 0, Body = 1, Arm = 2, Leg = 3 };

    SegmentType Type() const { return _type; }
    /// The entity whose health this segment damages (null before injection or once it is gone).
    EntitySystem::Entity* Owner() const;
    /// "Head", "Body", "Arm" or "Leg" ("?" for a value outside the four).
    static const char* SegmentName(SegmentType type);

    /// (health after, damage applied), after each application.
    Engine::Event<float, float> OnTakeDamage;

    void Construct(const Installers::BodyDamageSettings& settings, VitalSystem::Health& health,
                   EntitySystem::Entity& owner);
    static const Engine::DI::Injectable<BodySegment> Injection;

    /// The collider on this object becomes a trigger: rays that include triggers find it, and it
    /// does not block movement.
    void Awake() override;
    /// `damage` times the multiplier of this segment's type, to the owner's health. A type without
    /// a multiplier is std::out_of_range and applies nothing.
    void ApplyDamage(float damage);

    void Reflect(Engine::FieldVisitor& v) { v.Field("_type", _type); }

    SegmentType _type = SegmentType::Head;

private:
    const Installers::BodyDamageSettings* _settings = nullptr;
    VitalSystem::Health* _health = nullptr;
    Engine::Ref<EntitySystem::Entity> _owner;  // for the trace
};

}  // namespace Velkor::CombatSystem
