/*
 * Connects the HUD's touch controls to the base class's movement calls. Injection runs
 * `Construct`, which rejects a HUD without controls and keeps a reference; `Start` looks the
 * controls up again, checks their parts, shows them and subscribes. From then on the controls'
 * events do the work, through connections held in the members.
 */
#include "game/movement/Controllers/MobileMovementController.h"

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "game/movement/TouchControls.h"
#include "game/ui/GameUI.h"

namespace Velkor::Movement::Controllers {

const Engine::DI::Injectable<MobileMovementController> MobileMovementController::Injection{
    MovementController::Injection, &MobileMovementController::Construct};

void MobileMovementController::Construct(UI::GameUI& ui) {
    if (!ui.FPSController())
        throw Engine::InvalidOperation("MobileMovementController needs the touch controls, but the HUD on " +
                                       Engine::ObjectPath(ui.GetGameObject()) + " has no FPSController set");
    _ui = &ui;
}

void MobileMovementController::Start() {
    // The HUD may be gone since `Construct`, so the reference is resolved anew.
    UI::GameUI* ui = _ui.Get();
    UI::FPSController* controls = ui ? ui->FPSController() : nullptr;
    if (!controls)
        throw Engine::InvalidOperation("MobileMovementController on " + Engine::ObjectPath(GetGameObject()) +
                                       " has no touch controls (its HUD is gone or was never given)");
    if (!controls->Joystick || !controls->SwipeLook || !controls->CrouchButton || !controls->JumpButton)
        throw Engine::InvalidOperation("the touch controls on " + Engine::ObjectPath(controls->GetGameObject()) +
                                       " lack their Joystick, SwipeLook, CrouchButton or JumpButton");
    // Reached only with all four parts present; a failed start leaves the controls untouched.
    controls->GetGameObject().SetActive(true);
    // The callbacks capture `this`, so the connections must not outlive the component; as members
    // they end with it.
    _move = controls->Joystick->OnValueChanged.SubscribeScoped([this](Engine::Vector2 v) { ChangeMove(v); });
    _look = controls->SwipeLook->OnValueChanged.SubscribeScoped([this](Engine::Vector2 v) { ChangeRotate(v); });
    _crouchDown = controls->CrouchButton->OnPointerDown.SubscribeScoped([this] { CrouchDown(); });
    _crouchUp = controls->CrouchButton->OnPointerUp.SubscribeScoped([this] { CrouchUp(); });
    _jump = controls->JumpButton->OnPointerDown.SubscribeScoped([this] { Jump(); });
}

}  // namespace Velkor::Movement::Controllers
