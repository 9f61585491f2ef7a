#pragma once
/// The player entity: the hub of the player's context. It holds the movement core, combat, fall damage and
/// the input controller, turns control on and off, dies and revives, and publishes its stat set
/// for the progression systems.

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "game/combat/PlayerCombat.h"
#include "game/entities/Entity.h"
#include "game/movement/MovementController.h"
#include "game/movement/PlayerMovement.h"
#include "game/signals/InteractableRaycaster.h"
#include "game/vitals/FallDamage.h"

namespace Velkor::EntitySystem {

class Player : public Entity {
public:
    std::string TypeName() const override { return "Player"; }
    /// Copies for templates: the player has no fields of its own in content; the container fills
    /// the copy in.
    std::unique_ptr<Engine::Component> Clone() const override;

    /// The stat set of the most recently created player (the project-wide "PlayerStats" copy).
    static StatsSystem::Stats* PlayerStats;

    /// Fired after every revive.
    Engine::Event<> OnRevive;

    /// Injection of what the player's container supplies besides the stats and health.
    void Construct(Movement::PlayerMovement& movement, CombatSystem::PlayerCombat& combat,
                   VitalSystem::FallDamage& fallDamage, Velkor::InteractableRaycaster& interactableRaycaster,
                   Movement::MovementController& movementController, Engine::Transform& head,
                   Engine::Transform& body, Engine::GameObject& view);
    static inline const Engine::DI::Injectable<Player> Injection{
        Entity::Injection, &Player::Construct, {"", "", "", "", "", "PlayerHead", "PlayerBody", "PlayerView"}};

    Movement::PlayerMovement& Movement() const { return *_movement; }
    /// Melee combat.
    CombatSystem::PlayerCombat& Combat() const { return *_combat; }
    VitalSystem::FallDamage& FallDamage() const { return *_fallDamage; }
    Velkor::InteractableRaycaster& InteractableRaycaster() const { return *_interactableRaycaster; }
    /// The input component that drives the movement (null once it has been destroyed).
    Movement::MovementController* MovementController() const { return _movementController.Get(); }
    /// Eye point and look direction.
    Engine::Transform* Head() const { return _head.Get(); }
    Engine::Transform* Body() const { return _body.Get(); }
    /// The visible arms and body.
    Engine::GameObject* View() const { return _view.Get(); }

    /// Control on or off: the input component and the movement core together.
    void SetActiveControl(bool isActive);
    void EnableControl() { SetActiveControl(true); }
    void DisableControl() { SetActiveControl(false); }
    void EnableView();
    void DisableView();
    /// Alive and full again, control on, then `OnRevive`.
    void Revive();
    /// Control off, then the health is killed (which announces death if the player was alive).
    void Death();

    /// The creation steps, once the container has supplied the dependencies.
    void Awake() override;

private:
    void TraceHealth();

    Movement::PlayerMovement* _movement = nullptr;
    CombatSystem::PlayerCombat* _combat = nullptr;
    VitalSystem::FallDamage* _fallDamage = nullptr;
    Velkor::InteractableRaycaster* _interactableRaycaster = nullptr;
    Engine::Ref<Movement::MovementController> _movementController;
    Engine::Ref<Engine::Transform> _head;
    Engine::Ref<Engine::Transform> _body;
    Engine::Ref<Engine::GameObject> _view;
    Engine::ScopedConnection _deathHandler;
    Engine::ScopedConnection _traceValue;
    Engine::ScopedConnection _traceDamage;
    Engine::ScopedConnection _traceDeath;
};

}  // namespace Velkor::EntitySystem
