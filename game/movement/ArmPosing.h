#pragma once
/// Two small posers for arm rigs that are not animated, kept for older player set-ups: each
/// writes its object's local pose after every frame's updates.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Math.h"

namespace Velkor::Movement {

/// Rolls its object with the pitch of `_target` (a head): its local rotation becomes
/// (178.636, −3.766998, `_rotationDelta` × a), a being the target's local pitch plus
/// `_additiveRotation`, read as a signed angle in (−270, 90].
class ArmRotation final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::Transform> _target;
    float _rotationDelta = 0.0f;
    float _additiveRotation = 0.0f;

    void Reflect(Engine::FieldVisitor& v);
    void LateUpdate() override;
};

/// Holds its object at the local position `position` and at the local rotation it woke with
/// plus `rotation` (Euler degrees).
class ArmMove final : public Engine::Reflected<> {
public:
    Engine::Vector3 position{0.0f};
    Engine::Vector3 rotation{0.0f};

    void Reflect(Engine::FieldVisitor& v);
    void Start() override;
    void LateUpdate() override;

private:
    Engine::Vector3 _baseRotation{0.0f};
};

}  // namespace Velkor::Movement
