#pragma once
/// Keyboard and mouse: the "Horizontal" / "Vertical" axes walk (run with Left Shift), the mouse
/// looks while the cursor is locked (H locks and unlocks it), Space jumps, Left Control crouches.
/// E interacts with what the interaction ray found on the previous frame (controllers update
/// before the ray ticks).
///
/// Those five keys are named buttons of the input file ("Run", "CursorLock", "Interact",
/// "KeyboardJump", "KeyboardCrouch"), so that the player can move them; an input without those
/// names (a bare test world) reads the keys themselves.

#include "engine/input/KeyCode.h"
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

    /// The named buttons this controller reads, with the keys they are shipped with.
    struct Action {
        const char* name;
        Engine::KeyCode key;
    };
    static constexpr Action Run{"Run", Engine::KeyCode::LeftShift};
    static constexpr Action CursorLock{"CursorLock", Engine::KeyCode::H};
    static constexpr Action Interact{"Interact", Engine::KeyCode::E};
    static constexpr Action KeyboardJump{"KeyboardJump", Engine::KeyCode::Space};
    static constexpr Action KeyboardCrouch{"KeyboardCrouch", Engine::KeyCode::LeftControl};

private:
    bool Held(const Action& action) const;
    bool Down(const Action& action) const;
    bool Up(const Action& action) const;

    Engine::Input* _input = nullptr;
    InteractableRaycaster* _raycaster = nullptr;
};

}  // namespace Velkor::Movement::Controllers
