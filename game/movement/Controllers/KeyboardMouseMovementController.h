#pragma once
/// Keyboard and mouse: the "Horizontal" / "Vertical" axes walk (run with Left Shift), the mouse
/// looks while the cursor is locked (H locks and unlocks it), Space jumps, Left Control crouches.
/// E interacts with what the interaction ray found on the previous frame (controllers update
/// before the ray ticks).

#include "game/movement/MovementController.h"
#include "game/signals/InteractableRaycaster.h"

namespace Engine {
class Input;
}

namespace Velkor::Movement::Controllers {

class KeyboardMouseMovementController final : public Engine::Cloneable<KeyboardMouseMovementController, MovementController> {
public:
    std::string TypeName() const override { return "KeyboardMouseMovementController"; }
    void Construct(InteractableRaycaster& raycaster) { _raycaster = &raycaster; }
    static inline const Engine::DI::Injectable<KeyboardMouseMovementController> Injection{
        MovementController::Injection, &KeyboardMouseMovementController::Construct};

    void Awake() override;
    void Update() override;

private:
    Engine::Input* _input = nullptr;
    InteractableRaycaster* _raycaster = nullptr;
};

}  // namespace Velkor::Movement::Controllers
