/*
 * Passes move, look, jump and crouch input to the movement core and tells a tapped crouch from a
 * held one. `CrouchDown` sets `_crouchSticking` and starts the click timer, which clears it.
 * `CrouchUp` reads the flag to end the crouch at once or through the sticking timer.
 */
#include "game/movement/MovementController.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "game/movement/PlayerMovement.h"

namespace Velkor::Movement {

void MovementController::Construct(PlayerMovement& movement, const Installers::PlayerMovementSettings& settings) {
    _movement = &movement;
    _settings = &settings;
}

void MovementController::ChangeMove(const Engine::Vector2& move) { _movement->SetMoveVector(move); }

void MovementController::ChangeRotate(const Engine::Vector2& rotate) { _movement->SetRotateVector(rotate); }

void MovementController::Jump() {
    // Otherwise the pending `EndCrouch` of a tap would still arrive after the jump.
    _crouchStickingTimer.Stop();
    _crouchStickingTimer = {};
    if (Enabled()) _movement->Jump();
}

void MovementController::CrouchDown() {
    if (!Enabled()) return;
    _movement->TryCrouch();
    _crouchHold = true;
    StartClickTimer();
}

void MovementController::CrouchUp() {
    // A press ignored while disabled leaves `_crouchHold` unset, so its release does nothing.
    if (!_crouchHold) return;
    if (_crouchSticking)
        StartStickingTimer();
    else
        _movement->EndCrouch();
    _crouchHold = false;
}

void MovementController::StartClickTimer() {
    _crouchSticking = true;
    _crouchClickTimer.Stop();
    _crouchClickTimer = Engine::StartRoutine(*this, ClickTimer());
}

void MovementController::StartStickingTimer() {
    _crouchStickingTimer.Stop();
    _crouchStickingTimer = Engine::StartRoutine(*this, StickingTimer());
}

Engine::Routine MovementController::ClickTimer() {
    // With a `CrouchClickTime` of 0.2, a release after 0.1 s sticks and one after 0.3 s ends the
    // crouch directly.
    co_await Engine::WaitSecondsRealtime{_settings->CrouchClickTime};
    _crouchClickTimer = {};
    _crouchSticking = false;
}

Engine::Routine MovementController::StickingTimer() {
    co_await Engine::WaitSecondsRealtime{_settings->CrouchStickingTime};
    _movement->EndCrouch();
    _crouchSticking = false;
}

}  // namespace Velkor::Movement
