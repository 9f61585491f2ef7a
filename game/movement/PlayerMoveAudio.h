#pragma once
/// Footsteps: from its first frame, while its object is active, plays its sound once per step of
/// the player on the ground, with a cadence that follows the input (faster walking, steps closer
/// together; running, closer still). No steps in the air, with the movement disabled, or with the
/// input inside the dead zone; the first step comes as soon as none of these holds.

#include "engine/di/Injection.h"
#include "engine/routines/Routine.h"
#include "game/core/Settings.h"
#include "game/ui/AudioDataBehaviour.h"

namespace Velkor::EntitySystem {
class Player;
}

namespace Velkor::Movement {

class PlayerMoveAudio final : public Engine::Reflected<AudioDataBehaviour> {
    void Construct(EntitySystem::Player& player, const Installers::PlayerMovementSettings& settings);

public:
    static const Engine::DI::Injectable<PlayerMoveAudio> Injection;  // in the .cpp, where Player is complete

    /// Seconds between steps at the slowest walk input, (0, ∞).
    float _minWalkStepDelay = 0.4f;
    /// Seconds between steps at a walk input just below the run zone.
    float _maxWalkStepDelay = 0.5f;
    /// Seconds between steps while running.
    float _RunStepDelay = 0.1f;

    void Reflect(Engine::FieldVisitor& v);
    /// Every delay must be positive: a zero delay would play a step every frame.
    void OnValidate() override;
    void Start() override;
    /// Back in the active hierarchy (which stopped the steps), they start again.
    void OnEnable() override;

    /// Seconds to the next step after one at the movement's current state and input.
    float StepDelay() const;

private:
    Engine::Routine Steps();
    bool Silent() const;

    EntitySystem::Player* _player = nullptr;
    const Installers::PlayerMovementSettings* _settings = nullptr;
    Engine::RoutineHandle _steps;
};

}  // namespace Velkor::Movement
