/*
 * Polls the pad on every update, handing both sticks to the movement core and button edges to the
 * base class; `Awake` must first fetch the input module.
 */
#include "game/movement/Controllers/JoystickMovementController.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/movement/PlayerMovement.h"

namespace Velkor::Movement::Controllers {

void JoystickMovementController::Awake() { _input = &GetWorld().Module<Engine::Input>(); }

void JoystickMovementController::Update() {
    Engine::Input& input = *_input;
    Movement().SetMoveVector(Engine::Vector2(input.GetAxis("Horizontal"), input.GetAxis("Vertical")));
    Movement().SetRotateVector(
        Engine::Vector2(input.GetAxis("RightHorizontal") / 90.0f, input.GetAxis("RightVertical") / 90.0f));
    if (input.GetButtonDown("Jump")) Jump();
    // Press before release: `CrouchUp` ignores a release that has no press.
    if (input.GetButtonDown("Crouch")) CrouchDown();
    if (input.GetButtonUp("Crouch")) CrouchUp();
}

}  // namespace Velkor::Movement::Controllers
