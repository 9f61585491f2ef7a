/*
 * Turns keys and mouse into the core's move and look vectors and the base class's jump and crouch
 * calls. Each named action goes through `Held`, `Down` or `Up`, which pick the button or the key.
 * `Awake` fetches the input module these use, so it must run before `Update`.
 */
#include "game/movement/Controllers/KeyboardMouseMovementController.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/movement/PlayerMovement.h"

namespace Velkor::Movement::Controllers {

void KeyboardMouseMovementController::Awake() { _input = &GetWorld().Module<Engine::Input>(); }

bool KeyboardMouseMovementController::Held(const Action& action) const {
    return _input->HasAxis(action.name) ? _input->GetButton(action.name) : _input->GetKey(action.key);
}
bool KeyboardMouseMovementController::Down(const Action& action) const {
    return _input->HasAxis(action.name) ? _input->GetButtonDown(action.name) : _input->GetKeyDown(action.key);
}
bool KeyboardMouseMovementController::Up(const Action& action) const {
    return _input->HasAxis(action.name) ? _input->GetButtonUp(action.name) : _input->GetKeyUp(action.key);
}

void KeyboardMouseMovementController::Update() {
    Engine::Input& input = *_input;
    Engine::Vector2 move(input.GetAxis("Horizontal"), input.GetAxis("Vertical"));
    // Without the threshold, no input would divide by zero. Both axes at 1 give length 1.41 and
    // become (0.71, 0.71), so a diagonal is no faster.
    const float length = glm::length(move);
    move = length > 0.00001f ? move / length : Engine::Vector2(0.0f);
    // Twice the run zone runs, half of it walks, whatever the keys' smoothing.
    move *= Held(Run) ? 2.0f : 0.5f;
    Movement().SetMoveVector(move);

    if (input.CursorLockState() == Engine::CursorLockMode::Locked)
        Movement().SetRotateVector(Engine::Vector2(input.GetAxis("Mouse X") / 90.0f, input.GetAxis("Mouse Y") / -90.0f));

    if (Down(CursorLock)) {
        // Read before the change: an unlocked cursor becomes locked and hidden, a locked one is
        // freed and shown.
        const bool unlocked = input.CursorLockState() != Engine::CursorLockMode::Locked;
        input.SetCursorLockState(unlocked ? Engine::CursorLockMode::Locked : Engine::CursorLockMode::None);
        input.SetCursorVisible(!unlocked);
    }
    if (Down(Interact) && _raycaster) _raycaster->ButtonClicked();
    if (Down(KeyboardJump)) Jump();
    if (Down(KeyboardCrouch)) CrouchDown();
    if (Up(KeyboardCrouch)) CrouchUp();
}

}  // namespace Velkor::Movement::Controllers
