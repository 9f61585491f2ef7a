#pragma once
/// The run effect: while the player runs, the camera rig's view widens to `_runFov` over
/// `_fovLerpTime` seconds and, once it is wide, the run particles play; when the run ends the view
/// narrows back to the rig's normal field of view and the particles stop once it is there. A run
/// shorter than the tween never shows the particles.
///
/// Whether the player runs is asked again after every frame's updates: running also depends on
/// the input, which changes within the walk state.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/tween/Tween.h"
#include "engine/visual/CameraRig.h"
#include "engine/visual/ParticleSystem.h"
#include "game/movement/MovementObserver.h"

namespace Velkor::Movement {

class RunEffects final : public Engine::Reflected<MovementObserver> {
    void Construct(PlayerMovement& playerMovement) { Initialize(playerMovement); }

public:
    static inline const Engine::DI::Injectable<RunEffects> Injection{&RunEffects::Construct};

    /// The first-person rig (required).
    Engine::Ref<Engine::CameraRig> _virtualCamera;
    /// Degrees while running.
    float _runFov = 70.0f;
    /// Seconds of each widening or narrowing, >= 0.
    float _fovLerpTime = 1.0f;
    /// Shown while running, once the view is wide (required).
    Engine::Ref<Engine::ParticleSystem> _particles;

    void Reflect(Engine::FieldVisitor& v);
    void OnValidate() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    bool IsRun() const { return _isRun; }
    void SetIsRun(bool value);
    /// The rig's field of view, degrees.
    float _fov() const;
    void Set_fov(float degrees);
    float NormalFov() const { return _normalFov; }
    /// The player's field of view: the normal view becomes `normalFov` and `_runFov` moves by the
    /// same amount, so running still widens the view; a view at rest takes it at once.
    void ShiftFov(float normalFov);

protected:
    void Init(PlayerMovement&) override;
    void StateChanged(PlayerMovement::State& state) override;

private:
    void Switch(float toFov, bool particlesOn);
    void ReadNormalFov();

    float _normalFov = 60.0f;
    Engine::TweenHandle _core;
    PlayerMovement::State* _currentState = nullptr;
    bool _isRun = false;
    bool _switched = false;  // a sequence has run: the rig's view is no longer its normal one
};

}  // namespace Velkor::Movement
