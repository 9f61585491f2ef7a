/*
 * Poses arm transforms in LateUpdate by overwriting their local values, one from another
 * transform's angle, the other from its own fields.
 */
#include "game/movement/ArmPosing.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Velkor::Movement {
namespace {
const auto kArmRotation = Engine::RegisterType<ArmRotation>();
const auto kArmMove = Engine::RegisterType<ArmMove>();
}  // namespace

void ArmRotation::Reflect(Engine::FieldVisitor& v) {
    v.Field("_target", _target, {.required = true});
    v.Field("_rotationDelta", _rotationDelta);
    v.Field("_additiveRotation", _additiveRotation);
}

void ArmRotation::LateUpdate() {
    const Engine::Transform* target = _target.Get();
    if (!target) return;
    float a = target->LocalEulerAngles().x + _additiveRotation;
    // Angles above 90 become negative, so 350 counts as -10 and the scaled result does not jump
    // when the target turns past zero.
    if (a > 90.0f) a -= 360.0f;
    GetTransform().SetLocalEulerAngles({178.636f, -3.766998f, _rotationDelta * a});
}

void ArmMove::Reflect(Engine::FieldVisitor& v) {
    v.Field("position", position);
    v.Field("rotation", rotation);
}

// Taken once, so that LateUpdate adds the offset to a fixed base and it does not build up.
void ArmMove::Start() { _baseRotation = GetTransform().LocalEulerAngles(); }

void ArmMove::LateUpdate() {
    Engine::Transform& transform = GetTransform();
    transform.SetLocalPosition(position);
    transform.SetLocalEulerAngles(_baseRotation + rotation);
}

}  // namespace Velkor::Movement
