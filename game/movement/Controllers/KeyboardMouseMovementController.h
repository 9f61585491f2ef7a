#pragma once
/// Keyboard and mouse: the "Horizontal" / "Vertical" axes walk (run with Left Shift), the mouse
/// looks while the cursor is locked (H locks and unlocks it), Space jumps, Left Control crouches.
/// E interacts with what is in view once the interaction ray exists; until then it does nothing.

#include "game/movement/MovementController.h"

namespace Engine {
class Input;
}

namespace Velkor::Movement::Controllers {

class KeyboardMouseMovementController final : public Engine::Cloneable<KeyboardMouseMovementController, MovementController> {
public:
    std::string TypeName() const override { return "KeyboardMouseMovementController"; }
    void Awake() override;
    void Update() override;

private:
    Engine::Input* _input = nullptr;
};

}  // namespace Velkor::Movement::Controllers
