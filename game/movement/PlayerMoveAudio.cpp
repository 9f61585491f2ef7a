/*
 * Plays footsteps from a single endless routine that waits out silence, plays a step, then sleeps
 * for a delay taken from the movement's current state and input. Start launches the routine and
 * OnEnable relaunches it after a deactivation; _steps keeps the two from running it twice.
 */
#include "game/movement/PlayerMoveAudio.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Errors.h"
#include "game/entities/Player.h"

namespace Velkor::Movement {
namespace {
const auto kRegistered = Engine::RegisterType<PlayerMoveAudio>();
}

const Engine::DI::Injectable<PlayerMoveAudio> PlayerMoveAudio::Injection{&PlayerMoveAudio::Construct};

void PlayerMoveAudio::Construct(EntitySystem::Player& player, const Installers::PlayerMovementSettings& settings) {
    _player = &player;
    _settings = &settings;
}

void PlayerMoveAudio::Reflect(Engine::FieldVisitor& v) {
    AudioDataBehaviour::Reflect(v);
    v.Field("_minWalkStepDelay", _minWalkStepDelay);
    v.Field("_maxWalkStepDelay", _maxWalkStepDelay);
    v.Field("_RunStepDelay", _RunStepDelay);
}

void PlayerMoveAudio::OnValidate() {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(_minWalkStepDelay > 0.0f)) throw std::invalid_argument("_minWalkStepDelay must be more than 0 seconds");
    if (!(_maxWalkStepDelay > 0.0f)) throw std::invalid_argument("_maxWalkStepDelay must be more than 0 seconds");
    if (!(_RunStepDelay > 0.0f)) throw std::invalid_argument("_RunStepDelay must be more than 0 seconds");
}

void PlayerMoveAudio::Start() {
    ENGINE_ASSERT(_player && _settings, "PlayerMoveAudio was not injected with the player and the movement settings");
    _steps = Engine::StartRoutine(*this, Steps());
}

void PlayerMoveAudio::OnEnable() {
    // The first enabling can precede Start, which launches the routine itself; a second running
    // copy would double the steps.
    if (HasStarted() && !_steps.IsRunning()) _steps = Engine::StartRoutine(*this, Steps());
}

bool PlayerMoveAudio::Silent() const {
    const PlayerMovement& movement = _player->Movement();
    // Enabled needs its own test: a disabled movement stops ticking, so its input and ground flag
    // keep their last values.
    return movement.MoveDelta() < _settings->DeadZone || !movement.IsGrounded() || !movement.Enabled;
}

float PlayerMoveAudio::StepDelay() const {
    const PlayerMovement& movement = _player->Movement();
    if (movement.CurrentState().IsRun()) return _RunStepDelay;
    // Backward input can exceed RunZone without running, hence the clamp. With RunZone 0.8 and
    // input 0.4, k is 0.5 and the default delays give 0.45 s.
    const float k = std::clamp(movement.MoveDelta() / _settings->RunZone, 0.0f, 1.0f);
    return _minWalkStepDelay + (_maxWalkStepDelay - _minWalkStepDelay) * k;
}

Engine::Routine PlayerMoveAudio::Steps() {
    // The routine stops with its object, so `this` and the player (an ancestor or the object
    // itself) are there at every resume.
    for (;;) {
        if (Silent()) co_await Engine::WaitWhile{[this] { return Silent(); }};
        AudioData.Play();
        // The delay is fixed when the step plays; a change of input shows from the next step on.
        co_await Engine::WaitSeconds{StepDelay()};
    }
}

}  // namespace Velkor::Movement
