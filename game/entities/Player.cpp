/*
 * Wires up the player as it wakes and moves it between controlled, dead and revived. Awake fills
 * the health first and subscribes to it afterwards, so that first fill reaches neither the death
 * handler nor the trace. From then on a death, whether announced by the health or requested
 * through Death, leaves control off, and Revive restores health and control together. Injection
 * has to come before Awake, and the project-wide leveling record must be installed by then, or
 * Awake throws.
 */
#include "game/entities/Player.h"

#include <nlohmann/json.hpp>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"
#include "game/core/GameInstaller.h"
#include "game/progression/PlayerLeveling.h"

namespace Velkor::EntitySystem {

namespace {
const auto kRegistered = Engine::RegisterType<Player>()
                             .Method("EnableControl", &Player::EnableControl)
                             .Method("DisableControl", &Player::DisableControl)
                             .Method("EnableView", &Player::EnableView)
                             .Method("DisableView", &Player::DisableView)
                             .Method("Revive", &Player::Revive);
}

StatsSystem::Stats* Player::PlayerStats = nullptr;

std::unique_ptr<Engine::Component> Player::Clone() const { return Engine::CloneByReflection(*this); }

void Player::Construct(Movement::PlayerMovement& movement, CombatSystem::PlayerCombat& combat,
                       VitalSystem::FallDamage& fallDamage, Velkor::InteractableRaycaster& interactableRaycaster,
                       Movement::MovementController& movementController, Engine::Transform& head,
                       Engine::Transform& body, Engine::GameObject& view) {
    _movement = &movement;
    _combat = &combat;
    _fallDamage = &fallDamage;
    _interactableRaycaster = &interactableRaycaster;
    // These four are held as Ref and read through Get(), which gives null once the object is
    // destroyed. The plain pointers above are used unchecked, so their objects must stay valid as
    // long as the player is in use.
    _movementController = movementController;
    _head = head;
    _body = body;
    _view = view;
}

void Player::Awake() {
    ENGINE_ASSERT(IsWired() && _movement, "the player on " + GetGameObject().Name() + " was not injected before it woke up");
    PlayerStats = &Stats();
    Health().Initialize();
    // The first subscriber of the death event: control is off before any other death handler runs.
    _deathHandler = Health().OnDeath.SubscribeScoped([this](Entity*) { Death(); });
    if (!GameInstaller::PlayerLeveling)
        throw Engine::InvalidOperation("the player on " + GetGameObject().Name() +
                                       " needs the project-wide leveling record, which is not installed");
    GameInstaller::PlayerLeveling->UpdateStats();
    // Connected last, so health changes raised by the stat update above are not recorded.
    TraceHealth();
}

void Player::SetActiveControl(bool isActive) {
    if (Movement::MovementController* controller = _movementController.Get()) controller->SetEnabled(isActive);
    _movement->Enabled = isActive;
}

void Player::EnableView() {
    if (Engine::GameObject* view = _view.Get()) view->SetActive(true);
}

void Player::DisableView() {
    if (Engine::GameObject* view = _view.Get()) view->SetActive(false);
}

void Player::Revive() {
    Health().Initialize();
    SetActiveControl(true);
    if (Engine::Trace& trace = GetWorld().Module<Engine::Trace>(); trace.IsRecording())
        trace.Write("player.revive", {{"health", Health().Value()}});
    // Raised last, so subscribers find the health full and control already on.
    OnRevive.Raise();
}

// Called directly on a living player, Kill raises OnDeath, whose handler enters here again;
// control is off by then and the nested Kill has no death left to announce.
void Player::Death() {
    SetActiveControl(false);
    Health().Kill();
}

void Player::TraceHealth() {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    // The trace module is captured by reference and recording is checked at each event, so a
    // recording started later still picks up the player.
    _traceValue = Health().OnValueChanged.SubscribeScoped([&trace](float value) {
        if (trace.IsRecording()) trace.Write("player.health", {{"value", value}});
    });
    _traceDamage = Health().OnTakeDamage.SubscribeScoped([&trace](float health, float damage) {
        if (trace.IsRecording()) trace.Write("player.damage", {{"health", health}, {"damage", damage}});
    });
    _traceDeath = Health().OnDeath.SubscribeScoped([&trace](Entity*) {
        if (trace.IsRecording()) trace.Write("player.death");
    });
}

}  // namespace Velkor::EntitySystem
