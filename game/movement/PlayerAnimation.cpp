/*
 * Feeds the arms' animator along three paths: Update polls the movement each frame, StateChanged
 * turns the entered state into pose flags, and event handlers fire one-shot triggers. Construct
 * stores the dependencies and passes the movement on; Init and Start then make the subscriptions,
 * both through pointers that injection must already have set. The paths share _isIdle, written on
 * a state change and read by the next Update to pick its multiplier. Without an animator, nothing
 * is sent.
 */
#include "game/movement/PlayerAnimation.h"

#include <cstdint>

#include "engine/events/Callback.h"
#include "game/entities/Player.h"
#include "game/movement/MovementStates.h"
#include "game/signals/InteractableRaycaster.h"

namespace Velkor::Movement {
namespace {
// The constant has no reader; its initialiser is there for the side effect of registering the type
// during static initialisation.
const auto kRegistered = Engine::RegisterType<PlayerAnimation>();

// Ids are looked up once here, so the per-frame and event code passes numbers instead of parameter
// names.
const std::uint32_t kMoveMultiply = Engine::Animator::ParameterId("MoveMultiply");
const std::uint32_t kMoveDelta = Engine::Animator::ParameterId("MoveDelta");
const std::uint32_t kIsWallRun = Engine::Animator::ParameterId("IsWallRun");
const std::uint32_t kCrouch = Engine::Animator::ParameterId("Crouch");
const std::uint32_t kSlideCrouch = Engine::Animator::ParameterId("SlideCrouch");
const std::uint32_t kFall = Engine::Animator::ParameterId("Fall");
const std::uint32_t kJump = Engine::Animator::ParameterId("Jump");
const std::uint32_t kInteract = Engine::Animator::ParameterId("Interact");
const std::uint32_t kDeath = Engine::Animator::ParameterId("Death");
const std::uint32_t kRevive = Engine::Animator::ParameterId("Revive");
const std::uint32_t kAttack = Engine::Animator::ParameterId("Attack");
const std::uint32_t kAttackSpeed = Engine::Animator::ParameterId("AttackSpeed");

// The pointer form of dynamic_cast yields null on a mismatch, where the reference form would
// throw. A type derived from T also matches.
template <class T>
bool Is(const PlayerMovement::State& state) {
    return dynamic_cast<const T*>(&state) != nullptr;
}
}  // namespace

const Engine::DI::Injectable<PlayerAnimation> PlayerAnimation::Injection{&PlayerAnimation::Construct};

void PlayerAnimation::Construct(InteractableRaycaster& interactableRaycaster,
                                const Installers::PlayerMovementSettings& settings, EntitySystem::Player& player,
                                PlayerMovement& playerMovement) {
    _interactableRaycaster = &interactableRaycaster;
    _settings = &settings;
    _player = &player;
    // Comes last because Init dereferences _interactableRaycaster, which must be stored by then.
    Initialize(playerMovement);
}

void PlayerAnimation::Reflect(Engine::FieldVisitor& v) { v.Field("_animator", _animator, {.required = true}); }

void PlayerAnimation::Init(PlayerMovement& playerMovement) {
    _playerMovement = &playerMovement;
    _onInteract = _interactableRaycaster->OnInteract.SubscribeScoped(
        Engine::Callback<void(Interactable&)>::Bind(this, &PlayerAnimation::OnInteract));
}

void PlayerAnimation::Start() {
    // The handlers are bound to a raw `this`; keeping the scoped connections as members ends each
    // subscription together with this object.
    _onRevive = _player->OnRevive.SubscribeScoped(Engine::Callback<void()>::Bind(this, &PlayerAnimation::OnRevive));
    _onDeath = _player->Health().OnDeath.SubscribeScoped(
        Engine::Callback<void(EntitySystem::Entity*)>::Bind(this, &PlayerAnimation::OnDeath));
    _onAttack = _player->Combat().OnAttack.SubscribeScoped(
        Engine::Callback<void(float)>::Bind(this, &PlayerAnimation::OnAttack));
}

void PlayerAnimation::Update() {
    Engine::Animator* animator = _animator.Get();
    if (!animator || !_playerMovement) return;
    // Idle is tested first and wins over IsRun. A state that is neither idle nor running gets the
    // walk multiplier.
    const float multiply = _isIdle                                   ? _settings->IdleMultiplyAnim
                           : _playerMovement->CurrentState().IsRun() ? _settings->RunMultiplyAnim
                                                                     : _settings->WalkMultiplyAnim;
    animator->SetFloat(kMoveMultiply, multiply);
    animator->SetFloat(kMoveDelta, _playerMovement->MoveDelta());
}

void PlayerAnimation::StateChanged(PlayerMovement::State& state) {
    // Set before the animator check, so that IsIdle() stays right even when there is no animator.
    _isIdle = Is<PlayerMovement::IdleState>(state);
    Engine::Animator* animator = _animator.Get();
    if (!animator) return;
    // All five bools are rewritten on every change, so no exit handler is needed: going from a
    // wall run to a jump clears IsWallRun and sets Jump in the same call, and entering idle clears
    // all five.
    animator->SetBool(kIsWallRun, Is<PlayerMovement::WallRunState>(state));
    animator->SetBool(kCrouch, Is<PlayerMovement::CrouchState>(state));
    animator->SetBool(kSlideCrouch, Is<PlayerMovement::SlideCrouchState>(state));
    animator->SetBool(kFall, Is<PlayerMovement::FallState>(state));
    animator->SetBool(kJump, Is<PlayerMovement::JumpState>(state));
}

void PlayerAnimation::OnInteract(Interactable&) {
    if (Engine::Animator* animator = _animator.Get()) animator->SetTrigger(kInteract);
}

void PlayerAnimation::OnDeath(EntitySystem::Entity*) {
    if (Engine::Animator* animator = _animator.Get()) animator->SetTrigger(kDeath);
}

void PlayerAnimation::OnRevive() {
    if (Engine::Animator* animator = _animator.Get()) animator->SetTrigger(kRevive);
}

void PlayerAnimation::OnAttack(float speed) {
    Engine::Animator* animator = _animator.Get();
    if (!animator) return;
    // The speed goes in before the trigger, so that the attack it starts already has its own speed
    // and not the previous one's.
    animator->SetFloat(kAttackSpeed, speed);
    animator->SetTrigger(kAttack);
}

}  // namespace Velkor::Movement
