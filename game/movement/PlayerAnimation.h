#pragma once
/// Drives the first-person arms' animator from the player: the movement's cadence every frame,
/// the pose bools on every state change, and the triggers of interactions, attacks, death and
/// revival. Parameter names are the arms' controller's contract (content/animations/PlayerArms.json).

#include "engine/animation/Animator.h"
#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "game/core/Settings.h"
#include "game/movement/MovementObserver.h"

namespace Velkor {
class Interactable;
class InteractableRaycaster;
namespace EntitySystem {
class Entity;
class Player;
}  // namespace EntitySystem
}  // namespace Velkor

namespace Velkor::Movement {

class PlayerAnimation final : public Engine::Reflected<MovementObserver> {
    void Construct(InteractableRaycaster& interactableRaycaster, const Installers::PlayerMovementSettings& settings,
                   EntitySystem::Player& player, PlayerMovement& playerMovement);

public:
    static const Engine::DI::Injectable<PlayerAnimation> Injection;  // in the .cpp, where Player is complete

    /// The arms (required).
    Engine::Ref<Engine::Animator> _animator;

    void Reflect(Engine::FieldVisitor& v);
    void Start() override;
    void Update() override;

    bool IsIdle() const { return _isIdle; }

protected:
    void Init(PlayerMovement& playerMovement) override;
    void StateChanged(PlayerMovement::State& state) override;

private:
    void OnInteract(Interactable&);
    void OnDeath(EntitySystem::Entity*);
    void OnRevive();
    void OnAttack(float speed);

    InteractableRaycaster* _interactableRaycaster = nullptr;
    PlayerMovement* _playerMovement = nullptr;
    const Installers::PlayerMovementSettings* _settings = nullptr;
    EntitySystem::Player* _player = nullptr;
    bool _isIdle = true;
    Engine::ScopedConnection _onInteract;
    Engine::ScopedConnection _onRevive;
    Engine::ScopedConnection _onDeath;
    Engine::ScopedConnection _onAttack;
};

}  // namespace Velkor::Movement
