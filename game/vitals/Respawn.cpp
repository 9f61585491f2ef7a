/*
 * Moves the respawn pose from check point to check point and puts the player there at the start
 * and after death. A trigger entry reaches `SetCheckPoint`, which stores the pose; `Start` and
 * `Respawn` both apply it through `PlacePlayer`. The two observers subscribe in `Start` to the
 * player given to them in `Construct` and forward its death and revive to their event lists.
 */
#include "game/vitals/Respawn.h"

#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/trace/Trace.h"
#include "game/entities/Player.h"
#include "game/signals/Interaction.h"

namespace Velkor {
namespace {
const auto kCheckPoint = Engine::RegisterType<CheckPoint>();
const auto kRespawn = Engine::RegisterType<VitalSystem::PlayerRespawn>().Method("Respawn", &VitalSystem::PlayerRespawn::Respawn);
const auto kDeath = Engine::RegisterType<VitalSystem::PlayerDeathObserver>();
const auto kRevive = Engine::RegisterType<VitalSystem::PlayerReviveObserver>();

nlohmann::json Numbers(const Engine::Vector3& v) { return {v.x, v.y, v.z}; }
}  // namespace

void CheckPoint::OnValidate() { RequireCollider(*this, true); }

void CheckPoint::OnTriggerEnter(Engine::Collider& other) {
    VitalSystem::PlayerRespawn* respawn = _playerRespawn.Get();
    // Other colliders entering the volume are ignored; only an object that itself carries a
    // `Player` takes the check point.
    if (respawn && other.GetGameObject().GetComponent<EntitySystem::Player>()) respawn->SetCheckPoint(*this);
}

}  // namespace Velkor

namespace Velkor::VitalSystem {

void PlayerRespawn::Construct(EntitySystem::Player& player) { _player = &player; }

void PlayerRespawn::Start() {
    if (CheckPoint* start = _currentCheckPoint.Get()) {
        _playerPos = start->GetTransform().Position();
        _playerRot = start->GetTransform().Rotation();
    }
    // Without a start check point the player is placed at the fields' defaults, the origin with no
    // rotation.
    PlacePlayer();
}

void PlayerRespawn::SetCheckPoint(CheckPoint& checkPoint) {
    // The previous check point is shown before the new one is hidden, so taking the current one
    // again still leaves it hidden.
    if (CheckPoint* previous = _currentCheckPoint.Get()) previous->GetGameObject().SetActive(true);
    _currentCheckPoint = &checkPoint;
    checkPoint.GetGameObject().SetActive(false);
    if (EntitySystem::Player* player = _player.Get()) {
        // The pose comes from the player, not from the check point, so he returns to the spot
        // where he entered the volume.
        _playerPos = player->GetTransform().Position() + Engine::Vector3(0.0f, 0.1f, 0.0f);
        _playerRot = player->GetTransform().Rotation();
    }
    if (Engine::Trace& trace = GetWorld().Module<Engine::Trace>(); trace.IsRecording())
        trace.Write("checkpoint", {{"name", checkPoint.GetGameObject().Name()},
                                   {"position", Numbers(_playerPos)},
                                   {"rotation", Numbers(Engine::Math::ToEuler(_playerRot))}});
}

void PlayerRespawn::Respawn() {
    EntitySystem::Player* player = _player.Get();
    if (!player || !player->Health().IsDeath()) throw Engine::InvalidOperation("Player don't death, what revive?!");
    // The player is moved before `Revive`, so whatever reacts to the revive finds him at the
    // respawn pose already.
    PlacePlayer();
    if (Engine::Trace& trace = GetWorld().Module<Engine::Trace>(); trace.IsRecording())
        trace.Write("player.respawn",
                    {{"position", Numbers(_playerPos)}, {"rotation", Numbers(Engine::Math::ToEuler(_playerRot))}});
    player->Revive();
}

void PlayerRespawn::PlacePlayer() {
    // The body takes the pose; the head, a child, keeps its own pitch.
    if (EntitySystem::Player* player = _player.Get()) player->GetTransform().SetPositionAndRotation(_playerPos, _playerRot);
}

void PlayerDeathObserver::Construct(EntitySystem::Player& player) { _player = &player; }

void PlayerDeathObserver::Start() {
    if (EntitySystem::Player* player = _player.Get())
        _connection = player->Health().OnDeath.SubscribeScoped([this](EntitySystem::Entity*) { _event.Invoke(); });
}

void PlayerReviveObserver::Construct(EntitySystem::Player& player) { _player = &player; }

void PlayerReviveObserver::Start() {
    if (EntitySystem::Player* player = _player.Get())
        _connection = player->OnRevive.SubscribeScoped([this] { _event.Invoke(); });
}

}  // namespace Velkor::VitalSystem
