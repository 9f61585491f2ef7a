/*
 * Carries each swing from the player's combat to the animator on this object. Construct checks the
 * animator and its parameters and only then subscribes to OnAttack, so a failed check leaves
 * nothing subscribed; after that, each raise of the event runs Swing.
 */
#include "game/combat/SwingAnimation.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "game/entities/AnimatorParameters.h"

namespace Velkor::CombatSystem {
namespace {
const auto kRegistered = Engine::RegisterType<SwingAnimation>();
// The ids are worked out once at start-up, and their names must match the ones Construct requires.
const std::uint32_t kAttack = Engine::Animator::ParameterId("Attack");
const std::uint32_t kAttackSpeed = Engine::Animator::ParameterId("AttackSpeed");
}  // namespace

const Engine::DI::Injectable<SwingAnimation> SwingAnimation::Injection{&SwingAnimation::Construct};

void SwingAnimation::Construct(PlayerCombat& combat) {
    auto* animator = GetGameObject().GetComponent<Engine::Animator>();
    if (!animator)
        throw Engine::InvalidOperation("SwingAnimation on \"" + GetGameObject().Name() + "\" needs an Animator beside it");
    EntitySystem::RequireParameters(*animator, "SwingAnimation",
                                    {{"Attack", Engine::AnimatorParameterType::Trigger},
                                     {"AttackSpeed", Engine::AnimatorParameterType::Float}});
    _animator = Engine::Ref<Engine::Animator>(animator);
    _onAttack = combat.OnAttack.SubscribeScoped([this](float attackSpeed) { Swing(attackSpeed); });
}

void SwingAnimation::Swing(float attackSpeed) {
    Engine::Animator* animator = _animator.Get();
    if (!animator) return;
    // Set ahead of the trigger, so the attack is never triggered with the previous swing's speed.
    animator->SetFloat(kAttackSpeed, attackSpeed);
    animator->SetTrigger(kAttack);
}

}  // namespace Velkor::CombatSystem
