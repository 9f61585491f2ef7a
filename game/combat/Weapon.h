#pragma once
/// The player's weapons: the models he carries under his body (one shown, the equipped one) and
/// the weapons lying in a level, which he picks up.

#include <cstdint>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "game/signals/Interaction.h"

namespace Engine {
class GameObject;
}

namespace Velkor::CombatSystem {

/// A weapon model under the player's body. Its values go onto the player's stats while it is
/// equipped.
class Weapon final : public Engine::Reflected<> {
public:
    /// The kind of weapon; -1 stands for no real weapon (bare hands).
    std::int32_t Id = -1;
    /// Added to the player's `AttackDamage` (flat) while equipped.
    float Damage = -1.0f;
    /// Added to the player's `AttackSpeed` as a fraction (1 = +100 %) while equipped.
    float AttackSpeed = 1.0f;
    /// Metres: the reach of the attack and hit rays.
    float AttackDistance = 2.0f;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("Id", Id);
        v.Field("Damage", Damage);
        v.Field("AttackSpeed", AttackSpeed);
        v.Field("AttackDistance", AttackDistance);
    }
};

/// A weapon lying in the level, of kind `Id`, picked up through the look-at interaction.
class DroppedWeapon final : public Engine::Reflected<Interactable> {
public:
    std::int32_t Id = -1;

    void Reflect(Engine::FieldVisitor& v) {
        Interactable::Reflect(v);
        v.Field("Id", Id);
    }

    /// Replaces this lying weapon by a copy of `replacement` (a `DroppedWeapon` template, checked
    /// before anything changes) at this object's place, rotation and local scale.
    void ChangeWeapon(const Engine::Ref<Engine::GameObject>& replacement);
    /// Removes this lying weapon's object at the end of the frame.
    void Destroy();
};

}  // namespace Velkor::CombatSystem
