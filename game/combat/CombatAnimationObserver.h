#pragma once
/// The bridge from an attack animation to combat: the animation's events call `HitAttack` at the
/// blow and `EndAttack` at its end, and the combat of the entity listens. Used by the zombies'
/// combat and the player's alike.

#include "engine/content/TypeRegistry.h"
#include "engine/events/Event.h"

namespace Velkor::CombatSystem {

class CombatAnimationObserver final : public Engine::Reflected<> {
public:
    /// The blow of the current attack lands now.
    Engine::Event<> OnHitAttack;
    /// The attack animation is over.
    Engine::Event<> OnEndAttack;

    /// Called by animation events only. Listeners run inside the animator's update and may
    /// change the animator's parameters; they must not destroy this object.
    void HitAttack() { OnHitAttack.Raise(); }
    void EndAttack() { OnEndAttack.Raise(); }

    void Reflect(Engine::FieldVisitor&) {}
};

}  // namespace Velkor::CombatSystem
