#pragma once
/// Death and respawn in a level: check points move the respawn pose, `PlayerRespawn` brings the
/// dead player back there, and two observers turn death and revive into event lists.

#include "engine/content/EventListField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Math.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"

namespace Engine {
class Collider;
}

namespace Velkor::EntitySystem {
class Player;
}

namespace Velkor::VitalSystem {
class PlayerRespawn;
}

namespace Velkor {

/// A trigger volume that, entered by the player, becomes the place the player respawns at. The
/// current check point is hidden, so check point volumes must not overlap: one shown again while
/// the player stands in it would be entered again.
class CheckPoint final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
    /// Needs a trigger collider.
    void OnValidate() override;
    /// The level's respawn, when it has one.
    void Construct(VitalSystem::PlayerRespawn* playerRespawn) { _playerRespawn = playerRespawn; }
    static inline const Engine::DI::Injectable<CheckPoint> Injection{&CheckPoint::Construct};

    void OnTriggerEnter(Engine::Collider& other) override;

private:
    Engine::Ref<VitalSystem::PlayerRespawn> _playerRespawn;
};

}  // namespace Velkor

namespace Velkor::VitalSystem {

/// Keeps the respawn pose: the start check point's, then where the player stood (0.1 higher) when
/// he took each check point.
class PlayerRespawn final : public Engine::Reflected<> {
public:
    Engine::Ref<CheckPoint> _currentCheckPoint;
    Engine::Vector3 _playerPos{0.0f};
    Engine::Quaternion _playerRot = Engine::Math::Identity();

    void Reflect(Engine::FieldVisitor& v) { v.Field("_currentCheckPoint", _currentCheckPoint, {.required = true}); }
    void Construct(EntitySystem::Player& player);
    static inline const Engine::DI::Injectable<PlayerRespawn> Injection{&PlayerRespawn::Construct};

    /// Puts the player at the start check point.
    void Start() override;
    /// Shows the previous check point, hides this one and takes the player's pose.
    void SetCheckPoint(CheckPoint& checkPoint);
    /// Puts the dead player at the respawn pose and revives him; a living player is an
    /// InvalidOperation ("Player don't death, what revive?!") and nothing changes.
    void Respawn();

private:
    void PlacePlayer();

    Engine::Ref<EntitySystem::Player> _player;
};

/// Runs `_event` when the player dies.
class PlayerDeathObserver final : public Engine::Reflected<> {
public:
    Engine::EventList<> _event;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_event", _event); }
    void Construct(EntitySystem::Player& player);
    static inline const Engine::DI::Injectable<PlayerDeathObserver> Injection{&PlayerDeathObserver::Construct};
    void Start() override;

private:
    Engine::Ref<EntitySystem::Player> _player;
    Engine::ScopedConnection _connection;  // a destroyed observer is not called
};

/// Runs `_event` when the player is revived.
class PlayerReviveObserver final : public Engine::Reflected<> {
public:
    Engine::EventList<> _event;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_event", _event); }
    void Construct(EntitySystem::Player& player);
    static inline const Engine::DI::Injectable<PlayerReviveObserver> Injection{&PlayerReviveObserver::Construct};
    void Start() override;

private:
    Engine::Ref<EntitySystem::Player> _player;
    Engine::ScopedConnection _connection;
};

}  // namespace Velkor::VitalSystem
