#pragma once
/// The phone: the HUD's touch controls drive the movement. On its first frame it shows the touch
/// controls (authored hidden, so that other controllers never see them) and subscribes, for as
/// long as it lives: the joystick moves, the swipe area looks, the crouch button crouches on press
/// and release, the jump button jumps on press. No per-frame work.

#include "engine/core/Object.h"
#include "engine/events/Event.h"
#include "game/movement/MovementController.h"

namespace Velkor::UI {
class GameUI;
}

namespace Velkor::Movement::Controllers {

class MobileMovementController final : public Engine::Cloneable<MobileMovementController, MovementController> {
public:
    MobileMovementController() = default;
    MobileMovementController(const MobileMovementController& other) : Cloneable(other), _ui(other._ui) {}

    std::string TypeName() const override { return "MobileMovementController"; }

    /// A HUD without touch controls is an InvalidOperation naming the HUD's object.
    void Construct(UI::GameUI& ui);
    static const Engine::DI::Injectable<MobileMovementController> Injection;

    void Start() override;

private:
    Engine::Ref<UI::GameUI> _ui;
    Engine::ScopedConnection _move, _look, _crouchDown, _crouchUp, _jump;
};

}  // namespace Velkor::Movement::Controllers
