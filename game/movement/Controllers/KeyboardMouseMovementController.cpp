#include "game/movement/Controllers/KeyboardMouseMovementController.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/movement/PlayerMovement.h"

namespace Velkor::Movement::Controllers {

using Engine::KeyCode;

void KeyboardMouseMovementController::Awake() { _input = &GetWorld().Module<Engine::Input>(); }

void KeyboardMouseMovementController::Update() {
    Engine::Input& input = *_input;
    Engine::Vector2 move(input.GetAxis("Horizontal"), input.GetAxis("Vertical"));
    const float length = glm::length(move);
    move = length > 0.00001f ? move / length : Engine::Vector2(0.0f);
    // Twice the run zone runs, half of it walks, whatever the keys' smoothing.
    move *= input.GetKey(KeyCode::LeftShift) ? 2.0f : 0.5f;
    Movement().SetMoveVector(move);

    if (input.CursorLockState() == Engine::CursorLockMode::Locked)
        Movement().SetRotateVector(Engine::Vector2(input.GetAxis("Mouse X") / 90.0f, input.GetAxis("Mouse Y") / -90.0f));

    if (input.GetKeyDown(KeyCode::H)) {
        const bool unlocked = input.CursorLockState() != Engine::CursorLockMode::Locked;
        input.SetCursorLockState(unlocked ? Engine::CursorLockMode::Locked : Engine::CursorLockMode::None);
        input.SetCursorVisible(!unlocked);
    }
    if (input.GetKeyDown(KeyCode::E) && _raycaster) _raycaster->ButtonClicked();
    if (input.GetKeyDown(KeyCode::Space)) Jump();
    if (input.GetKeyDown(KeyCode::LeftControl)) CrouchDown();
    if (input.GetKeyUp(KeyCode::LeftControl)) CrouchUp();
}

}  // namespace Velkor::Movement::Controllers
