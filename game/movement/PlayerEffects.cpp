/*
 * Turns events of the player's movement, health, combat and interactions into sounds. OnValidate
 * rejects a missing clip, Construct stores the dependencies, and Start gives each sound its object
 * and connects the handlers. From then on control comes only through those events: there is no
 * per-frame work. The wall run is the one sound that is also stopped, by the state's exit event.
 */
#include "game/movement/PlayerEffects.h"

#include <stdexcept>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/events/Callback.h"
#include "game/entities/Player.h"
#include "game/movement/MovementStates.h"
#include "game/signals/InteractableRaycaster.h"

namespace Velkor::Movement {
namespace {
const auto kRegistered = Engine::RegisterType<PlayerEffects>();
}

const Engine::DI::Injectable<PlayerEffects> PlayerEffects::Injection{&PlayerEffects::Construct};

void PlayerEffects::Construct(EntitySystem::Player& player, InteractableRaycaster& raycaster,
                              Engine::IHaptics& haptics, PlayerMovement& playerMovement) {
    _player = &player;
    _raycaster = &raycaster;
    _haptics = &haptics;
    Initialize(playerMovement);
}

void PlayerEffects::Reflect(Engine::FieldVisitor& v) {
    v.Field("_deathAudio", _deathAudio);
    v.Field("_attackAudio", _attackAudio);
    v.Field("_missAudio", _missAudio);
    v.Field("_takeDamageAudio", _takeDamageAudio);
    v.Field("_hitAudio", _hitAudio);
    v.Field("_interactAudio", _interactAudio);
    v.Field("_wallRunAudio", _wallRunAudio);
}

void PlayerEffects::OnValidate() {
    // Holds pointers, so no AudioData is copied. The first empty clip in this order is the one
    // reported: with _missAudio and _hitAudio both empty, the message names _missAudio. A new
    // sound has to be added here, in Reflect and in the list in Start.
    const std::pair<const char*, const AudioData*> sounds[] = {
        {"_deathAudio", &_deathAudio}, {"_attackAudio", &_attackAudio},         {"_missAudio", &_missAudio},
        {"_takeDamageAudio", &_takeDamageAudio}, {"_hitAudio", &_hitAudio}, {"_interactAudio", &_interactAudio},
        {"_wallRunAudio", &_wallRunAudio}};
    for (const auto& [name, sound] : sounds)
        if (!sound->Clip()) throw std::invalid_argument(std::string(name) + ".Clip is empty: the player's effects need all seven sounds");
}

void PlayerEffects::Start() {
    ENGINE_ASSERT(_player && _raycaster && _haptics, "PlayerEffects was not injected");
    using StateHandler = Engine::Callback<void(PlayerMovement::State&)>;
    // States are built once by PlayerMovement::Initialize and reused, so that must have run before
    // this, and one subscription covers every later wall run.
    auto& wallRun = _player->Movement().GetState<PlayerMovement::WallRunState>();
    _connections[0] = wallRun.OnInit.SubscribeScoped(StateHandler::Bind(this, &PlayerEffects::OnWallRunStart));
    _connections[1] = wallRun.OnDispose.SubscribeScoped(StateHandler::Bind(this, &PlayerEffects::OnWallRunEnd));

    Engine::GameObject& object = GetGameObject();
    // Done before the health, combat and interaction events are connected, so that their handlers
    // find sounds that already have an object.
    for (AudioData* sound : {&_deathAudio, &_takeDamageAudio, &_hitAudio, &_interactAudio, &_attackAudio, &_missAudio,
                             &_wallRunAudio})
        sound->Initialize(object);

    VitalSystem::Health& health = _player->Health();
    CombatSystem::PlayerCombat& combat = _player->Combat();
    // Each connection needs a slot of its own: 0 and 1 are the wall run, 2 and 3 health, 4 to 6
    // combat, 7 interaction. The array is full, so another subscription means enlarging it.
    _connections[2] = health.OnDeath.SubscribeScoped(
        Engine::Callback<void(EntitySystem::Entity*)>::Bind(this, &PlayerEffects::OnDeath));
    _connections[3] =
        health.OnTakeDamage.SubscribeScoped(Engine::Callback<void(float, float)>::Bind(this, &PlayerEffects::OnTakeDamage));
    _connections[4] = combat.OnHit.SubscribeScoped(
        Engine::Callback<void(const Engine::RaycastHit&)>::Bind(this, &PlayerEffects::OnHit));
    _connections[5] = combat.OnAttack.SubscribeScoped(Engine::Callback<void(float)>::Bind(this, &PlayerEffects::OnAttack));
    _connections[6] = combat.OnMiss.SubscribeScoped(Engine::Callback<void()>::Bind(this, &PlayerEffects::OnMiss));
    _connections[7] = _raycaster->OnInteract.SubscribeScoped(
        Engine::Callback<void(Interactable&)>::Bind(this, &PlayerEffects::OnInteract));
}

void PlayerEffects::OnWallRunStart(PlayerMovement::State&) { _wallRunAudio.Play(); }
// StateChange disposes the old state whatever the next one is, so the loop ends whether the run
// turns into a jump, a fall or anything else.
void PlayerEffects::OnWallRunEnd(PlayerMovement::State&) { _wallRunAudio.Stop(); }
void PlayerEffects::OnDeath(EntitySystem::Entity*) { _deathAudio.Play(); }
void PlayerEffects::OnTakeDamage(float, float) { _takeDamageAudio.Play(); }
void PlayerEffects::OnAttack(float) { _attackAudio.Play(); }
void PlayerEffects::OnMiss() { _missAudio.Play(); }
void PlayerEffects::OnInteract(Interactable&) { _interactAudio.Play(); }

// The hit's position is not used: the sound comes from this object, not from the point struck.
void PlayerEffects::OnHit(const Engine::RaycastHit&) {
    _hitAudio.Play();
    _haptics->Play(Engine::HapticImpact::Light);
}

}  // namespace Velkor::Movement
