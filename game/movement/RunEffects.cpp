/*
 * Turns the player's run state into a change of view and particles. State changes and the check in
 * LateUpdate both end in SetIsRun, which lets only real changes through to Switch; Switch replaces
 * the running tween of the rig's field of view with a new one, whose completion plays or stops the
 * particles. The normal view is read from the rig at Init and again at Start, unless a switch came
 * first.
 */
#include "game/movement/RunEffects.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"

namespace Velkor::Movement {
namespace {
const auto kRegistered = Engine::RegisterType<RunEffects>();
}

void RunEffects::Reflect(Engine::FieldVisitor& v) {
    v.Field("_virtualCamera", _virtualCamera, {.required = true});
    v.Field("_runFov", _runFov);
    v.Field("_fovLerpTime", _fovLerpTime);
    v.Field("_particles", _particles, {.required = true});
}

void RunEffects::OnValidate() {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(_runFov >= 0.01f && _runFov <= 179.0f)) throw std::invalid_argument("_runFov must be in [0.01, 179] degrees");
    if (!(_fovLerpTime >= 0.0f)) throw std::invalid_argument("_fovLerpTime must be 0 or more seconds");
}

void RunEffects::Init(PlayerMovement&) { ReadNormalFov(); }

void RunEffects::Start() {
    // A run that began before this first frame has already moved the rig: its view then is not
    // the normal one.
    if (!_switched) ReadNormalFov();
}

void RunEffects::ReadNormalFov() {
    if (const Engine::CameraRig* rig = _virtualCamera.Get()) _normalFov = rig->FieldOfView();
}

void RunEffects::ShiftFov(float normalFov) {
    // With a normal view of 60 and a run view of 70, a shift to 75 gives 75 and 85, so the
    // widening stays 10 degrees. The difference has to be taken before _normalFov is overwritten.
    _runFov += normalFov - _normalFov;
    _normalFov = normalFov;
    if (!_core.IsActive()) Set_fov(_isRun ? _runFov : _normalFov);
}

void RunEffects::StateChanged(PlayerMovement::State& state) {
    _currentState = &state;
    SetIsRun(state.IsRun());
}

void RunEffects::LateUpdate() { SetIsRun(_currentState != nullptr && _currentState->IsRun()); }

void RunEffects::OnDestroy() { _core.Kill(); }

float RunEffects::_fov() const {
    const Engine::CameraRig* rig = _virtualCamera.Get();
    return rig ? rig->FieldOfView() : _normalFov;
}

void RunEffects::Set_fov(float degrees) {
    if (Engine::CameraRig* rig = _virtualCamera.Get()) rig->SetFieldOfView(degrees);
}

void RunEffects::SetIsRun(bool value) {
    // LateUpdate calls this each frame: without the check, an unchanged value would restart the
    // tween before it could finish.
    if (value == _isRun) return;
    _isRun = value;
    Switch(value ? _runFov : _normalFov, value);
}

void RunEffects::Switch(float toFov, bool particlesOn) {
    _switched = true;
    _core.Kill();
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("player.run", {{"on", particlesOn}, {"fov", toFov}});
    Engine::CameraRig* rig = _virtualCamera.Get();
    if (!rig) return;
    // Starts from the view as it stands: a run that ends at 65 degrees narrows from 65 to 60
    // without a jump, still over the full _fovLerpTime.
    _core = Engine::Tweens::To(GetWorld(), rig->FieldOfView(), toFov, _fovLerpTime,
                               [rig](float degrees) { rig->SetFieldOfView(degrees); })
                .BindTo(*rig)
                .OnComplete([this, particlesOn] {
                    _core = {};
                    Engine::ParticleSystem* particles = _particles.Get();
                    if (particles) {
                        if (particlesOn)
                            particles->Play();
                        else
                            particles->Stop();
                    }
                    Engine::Trace& done = GetWorld().Module<Engine::Trace>();
                    if (done.IsRecording()) done.Write("player.runParticles", {{"playing", particlesOn}, {"fov", _fov()}});
                });
}

}  // namespace Velkor::Movement
