#pragma once
/// The base of the input components that drive the movement core: the move and look vectors,
/// jump, and crouch press and release with the tap logic. A crouch released within
/// `CrouchClickTime` (a tap) keeps the player crouched for `CrouchStickingTime` after the release;
/// a longer hold asks to stand up at the release. Both timers count unscaled frame time.
///
/// `ChangeMove`, `ChangeRotate` and `CrouchUp` act whether or not the component is enabled;
/// `Jump` and `CrouchDown` do nothing while it is disabled.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/di/Injection.h"
#include "engine/routines/Routine.h"
#include "game/core/Settings.h"
#include "game/movement/PlayerMovement.h"

namespace Velkor::Movement {

class MovementController : public Engine::Behaviour {
public:
    void Construct(PlayerMovement& movement, const Installers::PlayerMovementSettings& settings);
    static inline const Engine::DI::Injectable<MovementController> Injection{&MovementController::Construct};

    void ChangeMove(const Engine::Vector2& move);
    void ChangeRotate(const Engine::Vector2& rotate);
    /// Cancels a tapped crouch's wait, then (while enabled) the core's jump.
    void Jump();
    void CrouchDown();
    void CrouchUp();

    bool CrouchHeld() const { return _crouchHold; }
    bool CrouchSticking() const { return _crouchSticking; }

protected:
    PlayerMovement& Movement() const { return *_movement; }

private:
    void StartClickTimer();
    void StartStickingTimer();
    Engine::Routine ClickTimer();
    Engine::Routine StickingTimer();

    PlayerMovement* _movement = nullptr;
    const Installers::PlayerMovementSettings* _settings = nullptr;
    Engine::RoutineHandle _crouchClickTimer;
    Engine::RoutineHandle _crouchStickingTimer;
    bool _crouchHold = false;
    bool _crouchSticking = false;
};

}  // namespace Velkor::Movement
