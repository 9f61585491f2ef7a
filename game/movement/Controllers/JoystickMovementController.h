#pragma once
/// A game pad: the left stick moves (its deflection selects idle, walk or run), the right stick
/// looks, the buttons "Jump" and "Crouch" jump and crouch.

#include "game/movement/MovementController.h"

namespace Engine {
class Input;
}

namespace Velkor::Movement::Controllers {

class JoystickMovementController final : public Engine::Cloneable<JoystickMovementController, MovementController> {
public:
    std::string TypeName() const override { return "JoystickMovementController"; }
    void Awake() override;
    void Update() override;

private:
    Engine::Input* _input = nullptr;
};

}  // namespace Velkor::Movement::Controllers
