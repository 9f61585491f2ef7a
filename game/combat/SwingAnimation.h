#pragma once
/// Plays the player's swing on the arms' animator: every swing of the player's combat sets the
/// float "AttackSpeed" to the swing's speed and fires the trigger "Attack". The arms' attack
/// animation reports the blow and its end back through the arms' `CombatAnimationObserver`.

#include "engine/animation/Animator.h"
#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "game/combat/PlayerCombat.h"

namespace Velkor::CombatSystem {

class SwingAnimation final : public Engine::Reflected<> {
public:
    /// The animator on this object must have the two parameters (InvalidOperation otherwise).
    void Construct(PlayerCombat& combat);
    static const Engine::DI::Injectable<SwingAnimation> Injection;

    void Reflect(Engine::FieldVisitor&) {}

private:
    void Swing(float attackSpeed);

    Engine::Ref<Engine::Animator> _animator;
    Engine::ScopedConnection _onAttack;  // a destroyed component is not called
};

}  // namespace Velkor::CombatSystem
