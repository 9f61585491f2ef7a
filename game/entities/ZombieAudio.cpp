/*
 * Runs the groaning as one coroutine that OnEnable starts: wait, set a pitch, play, then poll each
 * frame until the sound ends. The source and the enabled state are tested again after each
 * silence, since either may have changed while the routine was suspended. Pitches and silences are
 * drawn from the world's random generator within ranges that OnValidate checks.
 */
#include "game/entities/ZombieAudio.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Velkor::EntitySystem {

namespace {
const auto kRegistered = Engine::RegisterType<ZombieAudio>();
}  // namespace

void ZombieAudio::Reflect(Engine::FieldVisitor& v) {
    v.Field("_minPitch", _minPitch);
    v.Field("_maxPitch", _maxPitch);
    v.Field("_minDuration", _minDuration);
    v.Field("_maxDuration", _maxDuration);
}

void ZombieAudio::OnValidate() {
    // Written as a negated "is valid" test so that a NaN, for which every comparison is false, is
    // rejected too.
    if (!(_minPitch > 0.0f && _minPitch <= _maxPitch))
        throw std::invalid_argument("ZombieAudio: pitches must be above 0 with _minPitch <= _maxPitch");
    if (!(_minDuration >= 0.0f && _minDuration <= _maxDuration))
        throw std::invalid_argument("ZombieAudio: silences must be 0 or more with _minDuration <= _maxDuration");
}

float ZombieAudio::RandomPitch() { return GetWorld().GetRandom().Range(_minPitch, _maxPitch); }
float ZombieAudio::RandomDuration() { return GetWorld().GetRandom().Range(_minDuration, _maxDuration); }

void ZombieAudio::OnEnable() { Engine::StartRoutine(*this, Groan()); }

Engine::Routine ZombieAudio::Groan() {
    // Looked up afresh at each start; without an audio source the loop never begins.
    _audioSource = Engine::Ref<Engine::AudioSource>(GetGameObject().GetComponent<Engine::AudioSource>());
    while (_audioSource && IsActiveAndEnabled()) {
        co_await Engine::WaitSeconds{RandomDuration()};
        if (!_audioSource || !IsActiveAndEnabled()) break;
        _audioSource->SetPitch(RandomPitch());
        _audioSource->Play();
        while (_audioSource && _audioSource->IsPlaying()) co_await Engine::NextFrame{};
    }
}

}  // namespace Velkor::EntitySystem
